#pragma once

#include <QString>

class QWidget;

// What the programs that take pictures of the windows for people to look at (not tests) share:
// one main, which makes the application and the output folder (the first argument, else the
// current folder), and one way to save a picture.
namespace pellucor::test {

// Lets window settle for settleMs, then saves its picture at path: the screen's view with the
// frame on a real (or virtual) display, the window alone on the offscreen platform. Says
// "saved" or "FAILED" and the path on standard output; false when it could not be saved.
bool Save(QWidget *window, const QString &path, int settleMs = 300);

} // namespace pellucor::test

// Defined by each program: takes its pictures into outDir; true when every one was saved.
bool TakeScreenshots(const QString &outDir);
