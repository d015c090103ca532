// The shared library a Java VM loads; the native entry of the message bridge lives in bridge/.
