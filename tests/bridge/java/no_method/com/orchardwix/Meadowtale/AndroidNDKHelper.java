package com.orchardwix.Meadowtale;

// A Java side without "RecieveCppMessage": the native side must drop its messages.
public class AndroidNDKHelper {
    public static native void CPPNativeCallHandler(String json);
}
