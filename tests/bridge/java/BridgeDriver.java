import com.orchardwix.Meadowtale.AndroidNDKHelper;

// Loads the game library (args[0]) and calls its native entry with each further argument; the
// argument "null" passes a null string.
public class BridgeDriver {
    public static void main(String[] args) {
        System.load(args[0]);
        for (int i = 1; i < args.length; ++i) {
            AndroidNDKHelper.CPPNativeCallHandler(args[i].equals("null") ? null : args[i]);
        }
        System.out.println("done");
    }
}
