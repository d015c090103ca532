import java.io.File;
import java.net.URL;
import java.net.URLClassLoader;

// Starts the app's side as Android does: the app's classes (args[0]: AndroidNDKHelper, the test
// hooks, ThreadsPhone) come from a class loader of their own, which the system's loader cannot
// see, so a thread the library attaches to the VM itself finds none of them by name.
public class ThreadsLauncher {
    public static void main(String[] args) throws Exception {
        URL app = new File(args[0]).toURI().toURL();
        try (URLClassLoader loader = new URLClassLoader(new URL[] {app}, ClassLoader.getPlatformClassLoader())) {
            loader.loadClass("ThreadsPhone").getMethod("run", String.class, String.class).invoke(null, args[1], args[2]);
        }
        System.out.println("done");
    }
}
