package com.orchardwix.Meadowtale;

import java.util.concurrent.ExecutorService;
import java.util.concurrent.Executors;

// The app's Java half of the message bridge as the activity's advertising code answers: every
// message is printed as it arrives (on the engine's thread), and the answers come from another
// thread, as the advertising SDK answers on the UI thread: the banner's size after
// "loadAdMobBanner", "onCloseReturn" after "requestAdMobInterstitial" and after
// "loadAdMobInterstitial" (an advertisement that closes at once).
public class AndroidNDKHelper {
    public static native void CPPNativeCallHandler(String json);

    public static final int BANNER_PX = 100;
    private static final ExecutorService ui = Executors.newSingleThreadExecutor(r -> new Thread(r, "UIThread"));

    public static void RecieveCppMessage(String json) {
        System.out.println("RecieveCppMessage " + json + " on " + Thread.currentThread().getName());
        System.out.flush();
        if (json.contains("\"calling_method_name\":\"loadAdMobBanner\"")) {
            answer("{\"calling_method_name\":\"returnFromBanner\",\"calling_method_params\":{\"bundleid\":\"" + BANNER_PX
                   + "\"}}");
        } else if (json.contains("\"calling_method_name\":\"requestAdMobInterstitial\"")
                   || json.contains("\"calling_method_name\":\"loadAdMobInterstitial\"")) {
            answer("{\"calling_method_name\":\"onCloseReturn\"}");
        }
    }

    private static void answer(String json) {
        ui.execute(() -> {
            System.out.println("answer " + json + " on " + Thread.currentThread().getName());
            System.out.flush();
            CPPNativeCallHandler(json);
        });
    }

    public static void stopAnswering() {
        ui.shutdown();
    }
}
