// Test-only natives of tests/jni_hooks/activity_stand_in.cpp: what SDL's activity does around the
// game library (its native thread's entry, touches and the quit into SDL's queue), and probes.
public class ActivityStandIn {
    public static native int runMain(String library, String[] args);
    public static native void watch();
    public static native String[] scenesEntered();
    public static native boolean waitFrames(int frames);
    public static native void tapLayer(float x, float y);
    public static native boolean capture(String path);
    public static native void quit();
}
