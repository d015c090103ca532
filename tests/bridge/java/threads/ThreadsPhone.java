import com.orchardwix.Meadowtale.AndroidNDKHelper;

// The threads of a phone: this one runs the engine's frames (SDL's native thread), "ui" answers
// as the advertising SDK does, and the library starts a thread of its own that sends to Java.
// Each step is announced on the standard output, between the messages Java receives.
public class ThreadsPhone {
    static String report(int height) {
        return "{\"calling_method_name\":\"returnFromBanner\",\"calling_method_params\":{\"bundleid\":\"" + height
                + "\"}}";
    }

    static void say(String step) {
        System.out.println(step);
        System.out.flush();
    }

    public static void run(String library, String hooks) throws Exception {
        System.load(library);
        System.load(hooks);
        Thread.currentThread().setName("engine");
        BridgeTestHooks.runFrame();
        BridgeTestHooks.registerSelector("bannerSel", "returnFromBanner");

        Thread ui = new Thread(() -> {
            for (int height : new int[] {11, 22, 33}) AndroidNDKHelper.CPPNativeCallHandler(report(height));
        }, "ui");
        ui.start();
        ui.join();
        say("ui answered");
        BridgeTestHooks.runFrame();
        say("frame ran");
        AndroidNDKHelper.CPPNativeCallHandler(report(44));
        say("engine thread answered");
        BridgeTestHooks.sendFromNativeThread("savePhoto");
        say("native thread sent");
    }
}
