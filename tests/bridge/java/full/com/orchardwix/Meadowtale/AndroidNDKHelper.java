package com.orchardwix.Meadowtale;

// The app's Java half of the message bridge, as far as the bridge tests need it: it prints every
// message the native side sends, one a line, with the thread it arrived on.
public class AndroidNDKHelper {
    public static native void CPPNativeCallHandler(String json);

    public static void RecieveCppMessage(String json) {
        System.out.println("RecieveCppMessage [" + Thread.currentThread().getName() + "] " + json);
        System.out.flush();
    }
}
