/*
 * Sets up a throw-away program folder, runs the copied program in it and collects what the run
 * printed and left on disk. The constructor makes PROG inside a temporary folder and copies the
 * programs there; a test then adds its input files, calls esegui and reads the results. Names are
 * taken relative to the program folder, though scrivi and leggi also accept an absolute path. Both
 * snapshots use the same directory walk with different exclusions, so comparing them before and
 * after a run shows changes inside and outside the folder.
 */
#include "helper_rastel.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <gtest/gtest.h>
#include <grp.h>
#include <unistd.h>

#include "testsupport.h"

namespace rasteltest {

namespace {

// A failed ASSERT returns from this function only; the constructor that called it goes on.
void copiaProgramma(const QString& nome, const QString& cartella)
{
    const QString origine = qztest::binDir() + "/" + nome;
    const QString copia = cartella + "/" + nome;
    ASSERT_TRUE(QFile::copy(origine, copia)) << origine.toStdString();
    QFile::setPermissions(copia, QFile::permissions(origine));
}

QMap<QString, QByteArray> contenuti(const QString& base, const QStringList& esclusi)
{
    QMap<QString, QByteArray> mappa;
    QDirIterator it(base, QDir::Files | QDir::Hidden | QDir::System, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString percorso = it.next();
        const QString relativo = QDir(base).relativeFilePath(percorso);
        bool escluso = false;
        // Matches the entry itself or what lies below it: "PROG" leaves out "PROG/A.BIN" but not
        // "PROGETTO.TXT".
        for (const QString& e : esclusi)
            escluso = escluso || relativo == e || relativo.startsWith(e + "/");
        if (escluso)
            continue;
        QFile f(percorso);
        f.open(QIODevice::ReadOnly);
        mappa.insert(relativo, f.readAll());
    }
    return mappa;
}

} // namespace

Installazione::Installazione(bool conPixpack)
{
    cartella_ = radice_.path() + "/PROG";
    QDir().mkpath(cartella_);
    copiaProgramma("rastel", cartella_);
    if (conPixpack)
        copiaProgramma("pixpack", cartella_);
}

void Installazione::scrivi(const QString& nome, const QByteArray& byte) const
{
    const QString percorso = nome.startsWith('/') ? nome : file(nome);
    QDir().mkpath(QFileInfo(percorso).absolutePath());
    QFile f(percorso);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(byte);
}

QByteArray Installazione::leggi(const QString& nome) const
{
    QFile f(nome.startsWith('/') ? nome : file(nome));
    // A file that cannot be opened reads as empty; use esiste to tell the two apart.
    if (!f.open(QIODevice::ReadOnly))
        return {};
    return f.readAll();
}

bool Installazione::esiste(const QString& nome) const
{
    return QFileInfo::exists(file(nome));
}

void Installazione::scriviImmagine(const QString& nome, const QImage& immagine, const char* formato) const
{
    QDir().mkpath(QFileInfo(file(nome)).absolutePath());
    ASSERT_TRUE(immagine.save(file(nome), formato)) << nome.toStdString();
}

Esecuzione Installazione::esegui(const QStringList& argomenti, bool comeNobody) const
{
    Esecuzione e;
    QProcess p;
    if (comeNobody)
        p.setChildProcessModifier([] {
            // The user id goes last, since without root the groups could no longer be changed. If
            // a step fails the child exits, so the program never runs with root's rights.
            if (setgroups(0, nullptr) != 0 || setgid(65534) != 0 || setuid(65534) != 0)
                _exit(127);
        });
    p.setProgram(file("rastel"));
    p.setArguments(argomenti);
    // Started from elsewhere: the program must find its files by its own folder.
    p.setWorkingDirectory(radice_.path());
    p.setProcessChannelMode(QProcess::MergedChannels);
    // Reading standard input meets its end at once, so a run cannot hang waiting for keys.
    p.setStandardInputFile(QProcess::nullDevice());
    p.start();
    if (!p.waitForStarted(-1))
        return e;
    e.terminato = p.waitForFinished(-1);
    // A crash gives -1, as does a program that could not be started; terminato tells these apart.
    e.codice = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
    e.uscita = p.readAll();
    return e;
}

QMap<QString, QByteArray> Installazione::fotografia() const
{
    return contenuti(cartella_, {"rastel", "pixpack", "APPOGGIO"});
}

QMap<QString, QByteArray> Installazione::fotografiaFuori() const
{
    return contenuti(radice_.path(), {"PROG"});
}

QImage tinta(int w, int h, QColor colore, QImage::Format formato)
{
    QImage i(w, h, formato);
    // A new QImage has undefined pixels until it is filled.
    i.fill(colore);
    return i;
}

} // namespace rasteltest
