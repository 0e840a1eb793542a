#include "conversione_vestra.h"

#include <QCoreApplication>
#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QImage>
#include <QLabel>
#include <QPainter>
#include <QPalette>
#include <QPixmap>
#include <QProcess>
#include <QTimer>

#include "attesa.h"
#include "errore.h"
#include "figura_file.h"
#include "log.h"
#include "paths.h"
#include "scrittura.h"
#include "util.h"
#include "vb.h"

namespace qz {

std::array<QString, 11> FotogrammiPubblicita;

namespace {

int pausaMs = 200;

// PIXPACK gets this long to finish one conversion; it normally needs a
// fraction of a second.
constexpr int LimitePixpackMs = 60000;

void pausa(int ms) { attendi(ms); }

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

// Logs the reason and hands it to the caller; always false.
bool fallisce(QString* motivo, const QString& testo)
{
    errore(testo);
    if (motivo)
        *motivo = testo;
    return false;
}

// Deletes the hand-over files of an earlier run. One that is still there
// afterwards (another account's, read-only) would pass for this run's work:
// false with the reason.
bool liberaAppoggio(const QStringList& file, QString* motivo)
{
    for (const QString& f : file) {
        CANCELLA_FILE(f);
        if (FILE_PRESENTE(f))
            return fallisce(motivo, QStringLiteral("Impossibile cancellare ") + f +
                                        QStringLiteral(" lasciato da un'altra elaborazione: conversione annullata"));
    }
    return true;
}

// Starts PIXPACK on APPOGGIO: argument vector, no shell, no input.
bool avviaPixpack(QProcess& proc, QString* motivo)
{
    const QString exe = percorsoPixpack();
    if (exe.isEmpty())
        return fallisce(motivo, QStringLiteral("PIXPACK non trovato nella cartella del programma"));
    proc.setProgram(exe);
    proc.setArguments({QDir::toNativeSeparators(cartella(QStringLiteral("APPOGGIO")))});
    proc.setWorkingDirectory(programFolder());
    proc.setStandardInputFile(QProcess::nullDevice());
    proc.setStandardOutputFile(QProcess::nullDevice());
    proc.setStandardErrorFile(QProcess::nullDevice());
    proc.start();
    if (!proc.waitForStarted(10000))
        return fallisce(motivo, QStringLiteral("PIXPACK non avviato: ") + proc.errorString());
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

// 24 bits per pixel: what PIXPACK reads with error diffusion.
bool salvaBmp(const QImage& img, const QString& file, QString* motivo = nullptr)
{
    return SCRIVI_BMP(img.convertToFormat(QImage::Format_RGB32), file, motivo);
}

// The picture for PIXPACK as TEMP.bmp, once no file of an earlier run is left.
bool preparaTemp(const QImage& img, const QString& tempBmp, const QString& tempBin, QString* motivo)
{
    if (!liberaAppoggio({tempBmp, tempBin}, motivo))
        return false;
    QString perche;
    if (!salvaBmp(img, tempBmp, &perche))
        return fallisce(motivo, QStringLiteral("Impossibile scrivere ") + tempBmp + QStringLiteral(": ") + perche);
    return true;
}

// PIXPACK on this run's TEMP.bmp, then the display file from its TEMP.bin.
bool convertiTemp(const QString& tempBin, bool cedendo, const QString& destinazione, int32_t larghezza,
                  int32_t altezza, int32_t fotogrammi, QLabel* etichetta, QString* motivo)
{
    QProcess proc;
    if (!avviaPixpack(proc, motivo))
        return false;
    attendiPixpack(proc, cedendo);
    if (!QFileInfo(tempBin).isFile())
        return fallisce(motivo, QStringLiteral("PIXPACK non ha prodotto ") + tempBin);
    return SCRIVI_IMMAGINE_BIN(destinazione, larghezza, altezza, fotogrammi, tempBin, etichetta, motivo);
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

bool SCRIVI_IMMAGINE_BIN(const QString& destinazione, int32_t larghezza, int32_t altezza, int32_t fotogrammi,
                         const QString& tempBin, QLabel* etichetta, QString* motivo)
{
    auto scartato = [&](const QString& testo) {
        QFile::remove(destinazione);
        return fallisce(motivo, testo);
    };
    QFile in(tempBin);
    if (!in.open(QIODevice::ReadOnly))
        return scartato(QStringLiteral("Impossibile leggere ") + tempBin);
    // Only a file of exactly this picture is this run's work.
    const qint64 attesi = qint64(larghezza) * altezza * fotogrammi * 2;
    const QByteArray dati = in.read(attesi + 1);
    if (larghezza <= 0 || altezza <= 0 || fotogrammi <= 0 || dati.size() != attesi)
        return scartato(QStringLiteral("%1 di %2 byte invece di %3: conversione scartata")
                            .arg(tempBin)
                            .arg(in.size())
                            .arg(attesi));
    in.close();
    // The display file is put in place only when written whole.
    QByteArray file = intestazioneImmagineBin(larghezza, altezza, fotogrammi);
    file.reserve(file.size() + dati.size());
    constexpr qsizetype Blocco = 15000;
    qsizetype scritti = 0;
    while (scritti < dati.size()) {
        const qsizetype n = std::min(Blocco, dati.size() - scritti);
        file.append(dati.constData() + scritti, n);
        scritti += n;
        if (etichetta && n == Blocco)
            etichetta->setText(QStringLiteral("WRITE ") + Format((scritti + 7) / 1024.0, QStringLiteral("#0")) +
                               QStringLiteral(" KB IN ") + destinazione);
        cedi();
    }
    QString perche;
    if (!scriviFileIntero(destinazione, file, &perche))
        return fallisce(motivo, QStringLiteral("Impossibile scrivere ") + destinazione + QStringLiteral(": ") + perche);
    return true;
}

bool SCRIVI_BMP(const QImage& figura, const QString& file, QString* motivo)
{
    const QByteArray dati = datiBmp(figura);
    if (dati.isEmpty())
        return fallisce(motivo, QStringLiteral("Immagine non convertibile in BMP"));
    return scriviFileIntero(file, dati, motivo);
}

bool CONVERTI_IN_BIN(const QString& sorgente, const QString& destinazione, int32_t larghezza,
                     int32_t altezza, QString* motivo)
{
    const QString appoggio = cartella(QStringLiteral("APPOGGIO"));
    const QString workimg = cartella(QStringLiteral("WORKIMG"));
    CREA_CARTELLA(appoggio);
    CREA_CARTELLA(workimg);
    auto fine = [](bool esito) {
        pausa(pausaMs);
        return esito;
    };
    // Plain names only: a name never reaches outside WORKIMG.
    auto nomeSemplice = [](const QString& n) {
        return !n.isEmpty() && !n.contains(u'/') && !n.contains(u'\\') && n != QLatin1String("..") &&
               n != QLatin1String(".");
    };
    if (!nomeSemplice(sorgente) || !nomeSemplice(destinazione) || larghezza <= 0 || altezza <= 0 ||
        larghezza > 0xFFFF || altezza > 0xFFFF)
        return fine(fallisce(motivo, QStringLiteral("Conversione non possibile: nome o misura non validi")));
    const QString src = workimg + u'/' + sorgente;
    const QString dst = workimg + u'/' + destinazione;
    if (!QFileInfo(src).isFile())
        return fine(fallisce(motivo, QStringLiteral("File da convertire mancante: ") + src));
    if (QFileInfo::exists(dst))
        CANCELLA_FILE(dst);
    if (QFileInfo::exists(dst))
        return fine(fallisce(motivo, QStringLiteral("Impossibile cancellare ") + dst));

    QString difetto;
    const QImage figura = caricaFigura(src, &difetto);
    if (!difetto.isEmpty())
        return fine(fallisce(motivo, QStringLiteral("Immagine ") + sorgente + QStringLiteral(" non valida: ") + difetto));
    QImage superficie(larghezza, altezza, QImage::Format_RGB32);
    superficie.fill(sfondo());
    disegna(superficie, figura);
    pausa(pausaMs);

    const QString tempBmp = appoggio + QStringLiteral("/TEMP.bmp");
    const QString tempBin = appoggio + QStringLiteral("/TEMP.bin");
    if (!preparaTemp(superficie, tempBmp, tempBin, motivo))
        return fine(false);
    return fine(convertiTemp(tempBin, true, dst, larghezza, altezza, 1, nullptr, motivo));
}

bool CONVERTI_IN_BMP(QLabel* box, const QString& fileBin, const QString& fileBmp, int32_t larghezza,
                     int32_t altezza, QString* motivo)
{
    if (box) {
        box->setScaledContents(false);
        box->setFrameShape(QFrame::NoFrame);
        box->setGeometry(5, 5, std::max(1, larghezza), std::max(1, altezza));
        box->hide();
    }
    if (!QFileInfo(fileBin).isFile() || larghezza <= 0 || altezza <= 0)
        return fallisce(motivo, QStringLiteral("File mancante: ") + fileBin);
    QFile f(fileBin);
    if (!f.open(QIODevice::ReadOnly)) {
        return fallisce(motivo, QStringLiteral("Impossibile leggere ") + fileBin);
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
    QString perche;
    const bool scritto = salvaBmp(img, fileBmp, &perche);
    if (!scritto)
        fallisce(motivo, QStringLiteral("Impossibile scrivere ") + fileBmp + QStringLiteral(": ") + perche);
    if (box) {
        box->setPixmap(QPixmap::fromImage(img));
        box->hide();
    }
    return scritto;
}

bool GENERA_PUBBLICITA(const QString& destinazione, int32_t larghezza, int32_t altezza, QLabel* etichetta,
                       QString* motivo)
{
    const QString appoggio = cartella(QStringLiteral("APPOGGIO"));
    const QString workimg = cartella(QStringLiteral("WORKIMG"));
    CREA_CARTELLA(appoggio);
    CREA_CARTELLA(workimg);
    auto fine = [](bool esito) {
        pausa(pausaMs);
        return esito;
    };
    if (larghezza <= 0 || altezza <= 0 || larghezza > 0xFFFF || altezza > 0xFFFF)
        return fine(fallisce(motivo, QStringLiteral("Conversione non possibile: misura non valida")));
    // Once the frames are read, a failure leaves no animation: a stale one
    // must never go to the scale in place of this one.
    auto fallita = [&](bool esito) {
        if (!esito)
            CANCELLA_FILE(destinazione);
        return fine(esito);
    };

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
    if (nomi.isEmpty())
        return fallita(fallisce(motivo, QStringLiteral("Nessun fotogramma da convertire")));

    // One surface for every frame, not cleared in between: a frame that
    // cannot be loaded repeats the one before.
    QImage superficie(larghezza, altezza, QImage::Format_RGB32);
    superficie.fill(sfondo());
    for (const QString& n : nomi) {
        QString difetto;
        const QImage figura = caricaFigura(workimg + u'/' + n, &difetto);
        if (!difetto.isEmpty())
            return fallita(fallisce(motivo, QStringLiteral("Immagine ") + n + QStringLiteral(" non valida: ") + difetto));
        disegna(superficie, figura);
        pausa(pausaMs);
        QString perche;
        if (!salvaBmp(superficie, appoggio + u'/' + n, &perche))
            return fallita(fallisce(motivo, QStringLiteral("Impossibile scrivere ") + appoggio + u'/' + n +
                                                QStringLiteral(": ") + perche));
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
            QString difetto;
            const QImage fotogramma = caricaFigura(appoggio + u'/' + n, &difetto);
            pausa(pausaMs);
            if (fotogramma.isNull())
                return fallita(fallisce(motivo, QStringLiteral("Fotogramma ") + n + QStringLiteral(" non leggibile") +
                                                    (difetto.isEmpty() ? QString() : QStringLiteral(": ") + difetto)));
            p.drawImage(QPoint(0, j * altezza), fotogramma);
            pausa(pausaMs);
            ++j;
        }
    }

    const QString tempBmp = appoggio + QStringLiteral("/TEMP.bmp");
    const QString tempBin = appoggio + QStringLiteral("/TEMP.bin");
    if (!preparaTemp(pila, tempBmp, tempBin, motivo))
        return fallita(false);
    pausa(pausaMs * 3 / 2);

    // Only now, with every frame read, may the old animation go: it may
    // bear a frame's name.
    if (QFileInfo::exists(destinazione))
        CANCELLA_FILE(destinazione);
    if (QFileInfo::exists(destinazione))
        return fine(fallisce(motivo, QStringLiteral("Impossibile cancellare ") + destinazione));
    // PIXPACK's end, not a fixed time per frame, tells when TEMP.bin is whole.
    return fallita(convertiTemp(tempBin, false, destinazione, larghezza, altezza, fotogrammi, etichetta, motivo));
}

} // namespace qz
