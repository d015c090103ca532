// Test-only natives of tests/jni_hooks (a library of its own, loaded after the game library).
public class BridgeTestHooks {
    public static native void registerSelector(String group, String name);
}
