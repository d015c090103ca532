// Test-only natives of tests/jni_hooks (a library of its own, loaded after the game library).
public class BridgeTestHooks {
    public static native void registerSelector(String group, String name);
    // One frame of the engine on the calling thread, which it makes the engine's thread.
    public static native void runFrame();
    // Sends a message without params to Java from a thread the library starts itself.
    public static native void sendFromNativeThread(String name);
}
