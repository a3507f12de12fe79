// Running the table tool and other programs, and looking at files, for the
// tests that work on real table files.
#pragma once

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStringList>

struct TRun {
  int ExitCode = -1;
  QByteArray Out, Err;
};

// Runs a program to its end and collects what it printed. No time limit of its
// own: a loaded machine running the sanitizer build can take minutes, and
// ctest's timeout of the whole test still ends a program that hangs.
inline TRun RunProgram(const QString &program, const QStringList &args) {
  QProcess p;
  p.start(program, args);
  p.waitForFinished(-1);
  TRun r;
  r.ExitCode = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
  r.Out = p.readAllStandardOutput();
  r.Err = p.readAllStandardError();
  return r;
}

inline TRun Tomeview(const QStringList &args) {
  return RunProgram(TOMEVIEW_PATH, args);
}

inline QByteArray FileBytes(const QString &path) {
  QFile f(path);
  return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("(unreadable)");
}

// The names in a directory: a read-only session must not leave a journal behind.
inline QStringList DirEntries(const QString &dir) {
  return QDir(dir).entryList(QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot, QDir::Name);
}
