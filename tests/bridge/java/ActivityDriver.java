import com.orchardwix.Meadowtale.AndroidNDKHelper;
import java.util.Arrays;

// Does what the Android activity does with the game library: loads it (args[0]) and the
// activity stand-in (args[1]), starts the library's front end (SDL_main) on a thread of its own
// with the asset root (args[2]), the writable folder (args[3]) and a 960 x 640 window, and plays
// with touches through SDL's queue: start-up, the main menu, the letter scene to its next button
// (points of the shown layer, as host/scripts/day.txt plays them). A screen capture of the
// finished letter scene goes to args[4]. Prints "scene CLASS" for every scene entered and
// "status N" for SDL_main's status; exits 0 when every step was reached.
public class ActivityDriver {
    static final int FPS = 30;
    static volatile int status = -100;

    static void fail(String why) {
        System.out.println("failed: " + why + "; scenes " + Arrays.toString(ActivityStandIn.scenesEntered()));
        System.out.flush();
        System.exit(1);
    }

    static void waitSeconds(double s) {
        if (!ActivityStandIn.waitFrames((int) Math.round(s * FPS))) fail("the frames stopped");
    }

    // Waits (in game frames, at most `s` seconds of them) for the scene to have been entered.
    static void waitForScene(String name, double s) {
        for (int i = 0; i < s * 2; ++i) {
            if (Arrays.asList(ActivityStandIn.scenesEntered()).contains(name)) return;
            waitSeconds(0.5);
        }
        fail("never entered " + name);
    }

    static void tap(float x, float y, double thenWait) {
        ActivityStandIn.tapLayer(x, y);
        waitSeconds(thenWait);
    }

    public static void main(String[] args) throws Exception {
        System.load(args[0]);
        System.load(args[1]);
        final String library = args[0];
        final String[] mainArgs = {"--assets", args[2], "--writable", args[3], "--screen", "960x640"};
        Thread sdl = new Thread(() -> { status = ActivityStandIn.runMain(library, mainArgs); }, "SDLThread");
        ActivityStandIn.watch();
        sdl.start();

        waitForScene("MainMenu", 20);
        waitSeconds(1.5);
        tap(780, 530, 1.5);  // the more-games panel's cross
        tap(452, 272, 0);    // play
        waitForScene("GamePlayScenePostComes", 5);
        waitSeconds(4.5);
        tap(525, 268, 2.0);  // the van
        tap(290, 300, 2.8);  // the letter box
        tap(454, 334, 2.0);  // the door
        tap(654, 316, 1.0);  // the postman
        tap(448, 323.5f, 4.0);  // the girl with her letter; the completion cue plays
        if (!ActivityStandIn.capture(args[4])) fail("the screen capture was not written");
        tap(870, 490, 0);  // next
        waitForScene("GamePlaySceneGrowing", 5);
        waitSeconds(0.5);

        ActivityStandIn.quit();
        sdl.join(60000);
        AndroidNDKHelper.stopAnswering();
        for (String s : ActivityStandIn.scenesEntered()) System.out.println("scene " + s);
        System.out.println("status " + status);
        System.out.flush();
        System.exit(sdl.isAlive() ? 3 : status);
    }
}
