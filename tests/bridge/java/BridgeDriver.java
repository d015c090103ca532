import com.orchardwix.Meadowtale.AndroidNDKHelper;

// Loads the game library (args[0]) and the test hooks library (args[1]), runs one frame so that
// its thread is the engine's (every later call on it is handled at once), then works through the
// further arguments: "register:GROUP:NAME" adds a callback entry as a scene would; anything else
// is passed to the native entry ("null" passes a null string).
public class BridgeDriver {
    public static void main(String[] args) {
        System.load(args[0]);
        System.load(args[1]);
        BridgeTestHooks.runFrame();
        for (int i = 2; i < args.length; ++i) {
            if (args[i].startsWith("register:")) {
                String[] parts = args[i].split(":", 3);
                BridgeTestHooks.registerSelector(parts[1], parts[2]);
            } else {
                AndroidNDKHelper.CPPNativeCallHandler(args[i].equals("null") ? null : args[i]);
            }
        }
        System.out.println("done");
    }
}
