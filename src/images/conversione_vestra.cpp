#include "conversione_vestra.h"

#include <QCoreApplication>
#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QImage>
#include <QImageReader>
#include <QLabel>
#include <QPainter>
#include <QPalette>
#include <QPixmap>
#include <QProcess>
#include <QThread>
#include <QTimer>

#include "log.h"
#include "paths.h"
#include "util.h"
#include "vb.h"

namespace qz {

std::array<QString, 11> FotogrammiPubblicita;

namespace {

int pausaMs = 200;

// PIXPACK gets this long to finish one conversion; it normally needs a
// fraction of a second.
constexpr int LimitePixpackMs = 60000;

void pausa(int ms)
{
    if (ms > 0)
        QThread::msleep(static_cast<unsigned long>(ms));
}

void cedi() { QCoreApplication::processEvents(); }

QString cartella(const QString& nome) { return inProgramFolder(nome); }

void errore(const QString& testo) { SCRIVI_LOG_TX(QStringLiteral("ERRORE"), testo); }

// The colour a picture box shows where nothing was drawn.
QColor sfondo()
{
    if (qobject_cast<QGuiApplication*>(QCoreApplication::instance()))
        return QGuiApplication::palette().color(QPalette::Button);
    return QColor(240, 240, 240);
}

// Loads a picture whatever its format; a null image when it cannot.
QImage carica(const QString& file)
{
    QImageReader r(file);
    r.setDecideFormatFromContent(true);
    r.setAutoTransform(false);
    return r.read();
}

// Draws the picture stretched to the surface, blended onto what is there.
void disegna(QImage& superficie, const QImage& figura)
{
    if (figura.isNull())
        return;
    QPainter p(&superficie);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    p.setCompositionMode(QPainter::CompositionMode_SourceOver);
    p.drawImage(QRect(0, 0, superficie.width(), superficie.height()), figura);
}

// Starts PIXPACK on APPOGGIO: argument vector, no shell, no input.
bool avviaPixpack(QProcess& proc)
{
    const QString exe = percorsoPixpack();
    if (exe.isEmpty()) {
        errore(QStringLiteral("PIXPACK non trovato nella cartella del programma"));
        return false;
    }
    proc.setProgram(exe);
    proc.setArguments({QDir::toNativeSeparators(cartella(QStringLiteral("APPOGGIO")))});
    proc.setWorkingDirectory(programFolder());
    proc.setStandardInputFile(QProcess::nullDevice());
    proc.setStandardOutputFile(QProcess::nullDevice());
    proc.setStandardErrorFile(QProcess::nullDevice());
    proc.start();
    if (!proc.waitForStarted(10000)) {
        errore(QStringLiteral("PIXPACK non avviato: ") + proc.errorString());
        return false;
    }
    return true;
}

// Waits for PIXPACK to end, letting the event loop run; PIXPACK puts its
// output in place only once it is complete, so a finished run leaves either
// a whole TEMP.bin or none.
void attendiPixpack(QProcess& proc, bool cedendo)
{
    if (proc.state() == QProcess::NotRunning)
        return;
    if (!cedendo) {
        if (!proc.waitForFinished(LimitePixpackMs))
            proc.kill();
        proc.waitForFinished(1000);
        return;
    }
    QEventLoop loop;
    QTimer limite;
    limite.setSingleShot(true);
    QObject::connect(&limite, &QTimer::timeout, &loop, &QEventLoop::quit);
    QObject::connect(&proc, &QProcess::finished, &loop, &QEventLoop::quit);
    limite.start(LimitePixpackMs);
    if (proc.state() != QProcess::NotRunning)
        loop.exec();
    if (proc.state() != QProcess::NotRunning) {
        proc.kill();
        proc.waitForFinished(1000);
    }
}

// Writes header + TEMP.bin to the destination; the label (if any) shows
// the progress every 15,000 bytes.
bool scriviImmagineBin(const QString& destinazione, const QByteArray& intestazione,
                       const QString& tempBin, QLabel* etichetta)
{
    QFile in(tempBin);
    if (!in.open(QIODevice::ReadOnly)) {
        errore(QStringLiteral("Impossibile leggere ") + tempBin);
        return false;
    }
    const QByteArray dati = in.readAll();
    in.close();
    QFile out(destinazione);
    if (!out.open(QIODevice::WriteOnly | QIODevice::Truncate) || out.write(intestazione) != intestazione.size()) {
        errore(QStringLiteral("Impossibile scrivere ") + destinazione);
        out.close();
        QFile::remove(destinazione);
        return false;
    }
    constexpr qsizetype Blocco = 15000;
    qsizetype scritti = 0;
    while (scritti < dati.size()) {
        const qsizetype n = std::min(Blocco, dati.size() - scritti);
        if (out.write(dati.constData() + scritti, n) != n) {
            errore(QStringLiteral("Impossibile scrivere ") + destinazione);
            out.close();
            QFile::remove(destinazione);
            return false;
        }
        scritti += n;
        if (etichetta && n == Blocco)
            etichetta->setText(QStringLiteral("WRITE ") + Format((scritti + 7) / 1024.0, QStringLiteral("#0")) +
                               QStringLiteral(" KB IN ") + destinazione);
        cedi();
    }
    if (!out.flush()) {
        errore(QStringLiteral("Impossibile scrivere ") + destinazione);
        out.close();
        QFile::remove(destinazione);
        return false;
    }
    return true;
}

bool salvaBmp(const QImage& img, const QString& file)
{
    // 24 bits per pixel: what PIXPACK reads with error diffusion.
    return img.convertToFormat(QImage::Format_RGB32).save(file, "BMP");
}

} // namespace

void impostaPauseConversione(int ms) { pausaMs = std::max(0, ms); }

QByteArray intestazioneImmagineBin(int32_t larghezza, int32_t altezza, int32_t fotogrammi)
{
    QByteArray h;
    for (const int32_t v : {larghezza, altezza, fotogrammi}) {
        h += static_cast<char>((v >> 8) & 0xFF);
        h += static_cast<char>(v & 0xFF);
    }
    return h;
}

QString percorsoPixpack()
{
    for (const QString& nome : {QStringLiteral("pixpack"), QStringLiteral("PIXPACK"),
                                QStringLiteral("pixpack.exe"), QStringLiteral("PIXPACK.EXE")}) {
        const QString p = inProgramFolder(nome);
        const QFileInfo fi(p);
        if (fi.isFile() && fi.isExecutable())
            return fi.absoluteFilePath();
    }
    return {};
}

void CONVERTI_IN_BIN(const QString& sorgente, const QString& destinazione, int32_t larghezza,
                     int32_t altezza)
{
    const QString appoggio = cartella(QStringLiteral("APPOGGIO"));
    const QString workimg = cartella(QStringLiteral("WORKIMG"));
    CREA_CARTELLA(appoggio);
    CREA_CARTELLA(workimg);
    auto fine = [] { pausa(pausaMs); };
    // Plain names only: a name never reaches outside WORKIMG.
    auto nomeSemplice = [](const QString& n) {
        return !n.isEmpty() && !n.contains(u'/') && !n.contains(u'\\') && n != QLatin1String("..") &&
               n != QLatin1String(".");
    };
    if (!nomeSemplice(sorgente) || !nomeSemplice(destinazione) || larghezza <= 0 || altezza <= 0 ||
        larghezza > 0xFFFF || altezza > 0xFFFF)
        return fine();
    const QString src = workimg + u'/' + sorgente;
    const QString dst = workimg + u'/' + destinazione;
    if (!QFileInfo(src).isFile())
        return fine();
    if (QFileInfo::exists(dst))
        CANCELLA_FILE(dst);
    if (QFileInfo::exists(dst)) {
        errore(QStringLiteral("Impossibile cancellare ") + dst);
        return fine();
    }

    QImage superficie(larghezza, altezza, QImage::Format_RGB32);
    superficie.fill(sfondo());
    disegna(superficie, carica(src));
    pausa(pausaMs);

    const QString tempBmp = appoggio + QStringLiteral("/TEMP.bmp");
    const QString tempBin = appoggio + QStringLiteral("/TEMP.bin");
    CANCELLA_FILE(tempBmp);
    CANCELLA_FILE(tempBin);
    if (QFileInfo::exists(tempBin)) {
        errore(QStringLiteral("Impossibile cancellare ") + tempBin);
        return fine();
    }
    salvaBmp(superficie, tempBmp);
    if (!QFileInfo(tempBmp).isFile())
        return fine();

    QProcess proc;
    if (!avviaPixpack(proc))
        return fine();
    attendiPixpack(proc, true);
    if (QFileInfo(tempBin).isFile())
        scriviImmagineBin(dst, intestazioneImmagineBin(larghezza, altezza, 1), tempBin, nullptr);
    fine();
}

void CONVERTI_IN_BMP(QLabel* box, const QString& fileBin, const QString& fileBmp, int32_t larghezza,
                     int32_t altezza)
{
    if (box) {
        box->setScaledContents(false);
        box->setFrameShape(QFrame::NoFrame);
        box->setGeometry(5, 5, std::max(1, larghezza), std::max(1, altezza));
        box->hide();
    }
    if (!QFileInfo(fileBin).isFile() || larghezza <= 0 || altezza <= 0)
        return;
    QFile f(fileBin);
    if (!f.open(QIODevice::ReadOnly)) {
        errore(QStringLiteral("Impossibile leggere ") + fileBin);
        return;
    }
    // Only what the picture can use is read, whatever the file's length.
    const QByteArray dati = f.read(6 + qint64(larghezza) * altezza * 2);
    f.close();
    // Pixels the file does not hold stay white.
    QImage img(larghezza, altezza, QImage::Format_RGB32);
    img.fill(Qt::white);
    const auto* p = reinterpret_cast<const uchar*>(dati.constData());
    const qint64 parole = std::max<qint64>(0, (dati.size() - 6) / 2);
    const qint64 totale = std::min<qint64>(qint64(larghezza) * altezza, parole);
    for (qint64 n = 0; n < totale; ++n) {
        const quint16 w = static_cast<quint16>(p[6 + 2 * n] | (p[7 + 2 * n] << 8));
        const int r = (w & 31) * 8;
        const int g = ((w >> 5) & 63) * 4;
        const int b = (w >> 11) * 8;
        img.setPixel(static_cast<int>(n % larghezza), static_cast<int>(n / larghezza), qRgb(r, g, b));
        if ((n + 1) % larghezza == 0)
            cedi();
    }
    if (!salvaBmp(img, fileBmp))
        errore(QStringLiteral("Impossibile scrivere ") + fileBmp);
    if (box) {
        box->setPixmap(QPixmap::fromImage(img));
        box->hide();
    }
}

void GENERA_PUBBLICITA(const QString& destinazione, int32_t larghezza, int32_t altezza, QLabel* etichetta)
{
    const QString appoggio = cartella(QStringLiteral("APPOGGIO"));
    const QString workimg = cartella(QStringLiteral("WORKIMG"));
    CREA_CARTELLA(appoggio);
    CREA_CARTELLA(workimg);
    auto fine = [] { pausa(pausaMs); };
    if (larghezza <= 0 || altezza <= 0 || larghezza > 0xFFFF || altezza > 0xFFFF)
        return fine();

    // The frames that take part, in k order; names are plain file names.
    QStringList nomi;
    for (int k = 1; k <= 10; ++k) {
        const QString& n = FotogrammiPubblicita[static_cast<size_t>(k)];
        if (n.isEmpty())
            continue;
        if (n.contains(u'/') || n.contains(u'\\') || n == QLatin1String("..") || n == QLatin1String("."))
            continue;
        nomi << n;
    }

    // A stale animation must never go to the scale in place of this one.
    if (QFileInfo::exists(destinazione))
        CANCELLA_FILE(destinazione);
    if (nomi.isEmpty() || QFileInfo::exists(destinazione))
        return fine();

    // One surface for every frame, not cleared in between: a frame that
    // cannot be loaded repeats the one before.
    QImage superficie(larghezza, altezza, QImage::Format_RGB32);
    superficie.fill(sfondo());
    for (const QString& n : nomi) {
        disegna(superficie, carica(workimg + u'/' + n));
        pausa(pausaMs);
        salvaBmp(superficie, appoggio + u'/' + n);
        pausa(pausaMs);
    }

    const int fotogrammi = static_cast<int>(nomi.size());
    QImage pila(larghezza, altezza * fotogrammi, QImage::Format_RGB32);
    pila.fill(sfondo());
    pausa(pausaMs);
    {
        QPainter p(&pila);
        int j = 0;
        for (const QString& n : nomi) {
            const QImage fotogramma = carica(appoggio + u'/' + n);
            pausa(pausaMs);
            if (!fotogramma.isNull())
                p.drawImage(QPoint(0, j * altezza), fotogramma);
            pausa(pausaMs);
            ++j;
        }
    }

    const QString tempBmp = appoggio + QStringLiteral("/TEMP.bmp");
    const QString tempBin = appoggio + QStringLiteral("/TEMP.bin");
    CANCELLA_FILE(tempBin);
    if (QFileInfo::exists(tempBin)) {
        errore(QStringLiteral("Impossibile cancellare ") + tempBin);
        return fine();
    }
    CANCELLA_FILE(tempBmp);
    if (!salvaBmp(pila, tempBmp)) {
        errore(QStringLiteral("Impossibile scrivere ") + tempBmp);
        return fine();
    }
    pausa(pausaMs * 3 / 2);

    QProcess proc;
    if (!avviaPixpack(proc))
        return fine();
    // PIXPACK's end, not a fixed time per frame, tells when TEMP.bin is whole.
    attendiPixpack(proc, false);
    if (QFileInfo(tempBin).isFile())
        scriviImmagineBin(destinazione, intestazioneImmagineBin(larghezza, altezza, fotogrammi), tempBin,
                          etichetta);
    fine();
}

} // namespace qz
