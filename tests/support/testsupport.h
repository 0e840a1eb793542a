#pragma once
// Shared test helpers: a temporary program folder and a scripted answerer.
#include <QByteArray>
#include <QString>
#include <QStringList>
#include <QApplication>
#include <QTemporaryDir>
#include <deque>
#include <functional>
#include <memory>
#include <sys/resource.h>

#include "ask.h"

namespace qztest {

// A fresh temporary folder made the program folder for the test's life.
class ProgramFolder {
public:
    ProgramFolder();
    ~ProgramFolder();
    QString path() const { return dir_.path(); }
    QString file(const QString& name) const { return dir_.path() + "/" + name; }
    QByteArray read(const QString& name) const;
    // Any file's bytes; empty when it cannot be read.
    static QByteArray leggiFile(const QString& path);
    void write(const QString& name, const QByteArray& bytes) const;
private:
    QTemporaryDir dir_;
    QString previous_;
};

// Answers questions from a script, in order, and records what was asked.
// An unscripted question answers 0 / "" / cancelled.
class ScriptedDomande : public qz::Domande {
public:
    ScriptedDomande();
    ~ScriptedDomande() override;
    void answer(int button) { buttons_.push_back(button); }      // chiedi / msgBox
    void answerFile(const QString& path) { files_.push_back(path); }
    void answerKeypad(double value, int scelta = 1) { keypads_.push_back({value, scelta}); }

    int chiedi(const QString& testo, const QString& titolo, int icona, int predefinito,
               const QStringList& pulsanti) override;
    int msgBox(const QString& testo, int pulsanti, const QString& titolo, int icona) override;
    QString file(const qz::FileRequest& r) override;
    void tastierino(qz::KeypadRequest& r) override;

    QStringList asked;                 // every message text, in order
    QList<qz::FileRequest> fileRequests;
private:
    std::deque<int> buttons_;
    std::deque<QString> files_;
    std::deque<std::pair<double, int>> keypads_;
};

// Lowers the file-size limit of this process for a scope: writes past it fail.
class FileSizeLimit {
public:
    explicit FileSizeLimit(rlim_t bytes);
    ~FileSizeLimit();
    FileSizeLimit(const FileSizeLimit&) = delete;
    FileSizeLimit& operator=(const FileSizeLimit&) = delete;
private:
    rlimit old_{};
};

// A small file system of its own (tmpfs) mounted on a fresh folder for the
// test's life, to fill up or make read-only. Mounting needs root; where it
// cannot be done ok() is false and perche() says why (the test skips).
class FileSystemProva {
public:
    explicit FileSystemProva(qint64 byte = 16 * 1024 * 1024);
    ~FileSystemProva();
    FileSystemProva(const FileSystemProva&) = delete;
    FileSystemProva& operator=(const FileSystemProva&) = delete;
    bool ok() const { return montato_; }
    QString perche() const { return perche_; }
    QString path() const { return dir_.path() + QStringLiteral("/fs"); }
    QString file(const QString& name) const { return path() + "/" + name; }
    // Takes every free byte left; false when the fill did not end on a
    // full disk.
    bool riempi();
    // Frees what riempi() took.
    void svuota();
    // Mounts it again read-only (true) or writable (false).
    bool solaLettura(bool si);
private:
    QTemporaryDir dir_;
    bool montato_ = false;
    QString perche_;
};

// Runs the event loop until fatto() holds. The two-minute guard only keeps
// a broken run from hanging the suite; nothing is measured.
bool attendiFinche(const std::function<bool()>& fatto);

// Waits for a modal window of type W (an exec() started from a timer) and
// returns it, or nullptr when none showed up.
template <class W>
W* attendiModale()
{
    attendiFinche([] { return qobject_cast<W*>(QApplication::activeModalWidget()) != nullptr; });
    return qobject_cast<W*>(QApplication::activeModalWidget());
}

// Directory of the built executables (qz, pixpack, rastel, simbal).
QString binDir();
QString sourceDir();

} // namespace qztest
