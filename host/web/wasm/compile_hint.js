//# allFunctionsCalledOnLoad
// The line above, first in the program script, has Chromium compile every
// function of the script as the script arrives, on a background thread,
// rather than each one at its first call on the page's only thread: the
// program's start-up (its file system, its run time) calls most of them
// before the first picture. Other browsers ignore it.
