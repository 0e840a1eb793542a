#include "rastel.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QPainter>
#include <QProcess>
#include <QRegularExpression>
#include <QStringList>
#include <QTimer>

#include "db.h"
#include "errore.h"
#include "figura_file.h"
#include "scrittura.h"
#include "util.h"
#include "vb.h"

namespace rastel {

namespace {

const QString kAppoggio = QStringLiteral("APPOGGIO");
const QString kTempBmp = QStringLiteral("TEMP.bmp");
const QString kTempBin = QStringLiteral("TEMP.bin");

#ifdef Q_OS_WIN
const QString kPixpack = QStringLiteral("PIXPACK.EXE");
#else
const QString kPixpack = QStringLiteral("pixpack");
#endif

// Looks for TEMP.bin this many times, kPausaAttesa ms apart.
constexpr int kTentativiAttesa = 30;
constexpr int kPausaAttesa = 100;
// Once TEMP.bin is there, how many more pauses a still-running PIXPACK
// gets to bring it to its full size.
constexpr int kTentativiCompleto = 100;
// The byte copy yields to the event loop after every block of this size.
constexpr qint64 kBlocco = 64 * 1024;

// A number as the run-time reads it, made whole (half to even); a value
// that does not fit 32 bits counts as no number.
int32_t numero(const QString& testo)
{
    try {
        return qz::CLng(qz::Val(testo));
    } catch (const qz::db::Error&) {
        return 0;
    }
}

bool esiste(const QString& percorso)
{
    return !percorso.isEmpty() && QFileInfo::exists(percorso);
}

// Where a path really leads: its deepest existing part with every link
// resolved, the rest appended. Empty for a link that leads nowhere.
QString percorsoReale(const QString& percorso)
{
    QString esistente = percorso;
    QString resto;
    for (;;) {
        const QFileInfo fi(esistente);
        if (fi.isSymLink() && !fi.exists())
            return {};
        if (fi.exists())
            break;
        const qsizetype barra = esistente.lastIndexOf(u'/');
        if (barra <= 0)
            return {};
        resto = esistente.mid(barra) + resto;
        esistente = esistente.left(barra);
    }
    const QString canonico = QFileInfo(esistente).canonicalFilePath();
    return canonico.isEmpty() ? QString() : canonico + resto;
}

// The destination is created with its own upper-case name inside its
// (existing) folder; an older file matched without regard to case is
// deleted first, as it would be the same file where names ignore case.
QString percorsoDaCreare(const QString& risolto, const QString& nome)
{
    QString n = nome;
    n.replace(u'\\', u'/');
    QStringList parti = n.split(u'/', Qt::SkipEmptyParts);
    parti.removeAll(QStringLiteral("."));
    return QFileInfo(risolto).absolutePath() + u'/' + parti.value(parti.size() - 1);
}

// The picture stretched to the surface and alpha-blended onto its
// background; a picture that could not be loaded leaves the plain background.
QImage disegnaSuperficie(const QImage& sorgente, int larghezza, int altezza)
{
    QImage superficie(larghezza, altezza, QImage::Format_RGB32);
    superficie.fill(QColor::fromRgb(kSfondo));
    if (!sorgente.isNull()) {
        const QImage stirata = sorgente.convertToFormat(QImage::Format_ARGB32_Premultiplied)
                                   .scaled(larghezza, altezza, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
        QPainter p(&superficie);
        p.setCompositionMode(QPainter::CompositionMode_SourceOver);
        p.drawImage(0, 0, stirata);
    }
    // PIXPACK packs 24-bit pictures (with its error diffusion).
    return superficie.convertToFormat(QImage::Format_RGB888);
}

// Starts PIXPACK on the hand-over folder: absolute path from the program
// folder, an argument vector, no console input or output.
bool avviaPixpack(QProcess& pixpack, const QString& cartella)
{
    QDir::setCurrent(cartella);
    pixpack.setProgram(cartella + u'/' + kPixpack);
    pixpack.setArguments({cartella + u'/' + kAppoggio});
    pixpack.setWorkingDirectory(cartella);
    pixpack.setStandardInputFile(QProcess::nullDevice());
    pixpack.setStandardOutputFile(QProcess::nullDevice());
    pixpack.setStandardErrorFile(QProcess::nullDevice());
    pixpack.start(QIODevice::ReadOnly);
    return pixpack.waitForStarted(-1);
}

// Waits for TEMP.bin and for it to hold the whole picture.
bool attendiTempBin(QProcess& pixpack, const QString& tempBin, qint64 attesi)
{
    for (int i = 0; i < kTentativiAttesa && !esiste(tempBin); ++i) {
        ATTENDI(kPausaAttesa);
        QCoreApplication::processEvents();
    }
    if (!esiste(tempBin))
        return false;
    // PIXPACK puts the file in place whole; a shorter file can only be one
    // still being written.
    for (int i = 0; i < kTentativiCompleto; ++i) {
        if (QFileInfo(tempBin).size() == attesi)
            return true;
        if (pixpack.state() == QProcess::NotRunning)
            return QFileInfo(tempBin).size() == attesi;
        ATTENDI(kPausaAttesa);
    }
    return QFileInfo(tempBin).size() == attesi;
}

bool scriviDestinazione(const QString& tempBin, const QString& destinazione, int32_t larghezza,
                        int32_t altezza, QString* motivo)
{
    QFile sorgente(tempBin);
    if (!sorgente.open(QIODevice::ReadOnly)) {
        *motivo = tempBin + QStringLiteral(": ") + qz::motivoFile(sorgente);
        return false;
    }
    QByteArray file;
    file.reserve(6 + qsizetype(larghezza) * altezza * 2);
    const char testata[6] = {char((larghezza >> 8) & 0xFF), char(larghezza & 0xFF),
                             char((altezza >> 8) & 0xFF),   char(altezza & 0xFF),
                             0,                             1};
    file.append(testata, 6);
    while (!sorgente.atEnd()) {
        const QByteArray blocco = sorgente.read(kBlocco);
        if (blocco.isEmpty() && sorgente.error() != QFileDevice::NoError) {
            *motivo = tempBin + QStringLiteral(": ") + qz::motivoFile(sorgente);
            return false;
        }
        file += blocco;
        QCoreApplication::processEvents();
    }
    // Put in place only when whole: a failure leaves the old file as it was.
    QString perche;
    if (!qz::scriviFileIntero(destinazione, file, &perche)) {
        *motivo = destinazione + QStringLiteral(": ") + perche;
        return false;
    }
    return true;
}

} // namespace

Comando leggiComando(const QString& riga)
{
    Comando c;
    QString resto = qz::UCase(riga);
    for (int passo = 1; passo <= 3 && !resto.isEmpty(); ++passo) {
        const qsizetype p = resto.indexOf(u' ') + 1;
        if (p <= 1)
            continue;
        switch (passo) {
        case 1:
            c.sorgente = qz::Trim(resto.left(p));
            resto = resto.mid(p);
            break;
        case 2:
            c.destinazione = qz::Trim(resto.left(p));
            resto = resto.mid(p);
            break;
        default:
            c.larghezza = numero(resto.left(p));
            c.altezza = numero(resto.mid(p - 1));
            break;
        }
    }
    return c;
}

QString rigaDaArgomenti(const QStringList& argomenti)
{
    return argomenti.join(u' ');
}

bool misuraAccettabile(int32_t larghezza, int32_t altezza)
{
    return larghezza >= 1 && altezza >= 1 && larghezza <= kLatoMassimo && altezza <= kLatoMassimo
        && int64_t(larghezza) * altezza <= kPixelMassimi;
}

QString percorsoNelProgramma(const QString& cartella, const QString& nome)
{
    QString n = nome;
    n.replace(u'\\', u'/');
    if (n.isEmpty() || n.startsWith(u'/'))
        return {};
    static const QRegularExpression unita(QStringLiteral("^[A-Za-z]:"));
    if (unita.match(n).hasMatch())
        return {};
    QStringList parti = n.split(u'/', Qt::SkipEmptyParts);
    parti.removeAll(QStringLiteral("."));
    if (parti.isEmpty())
        return {};
    QString percorso = cartella;
    for (const QString& parte : parti) {
        if (parte == QLatin1String(".."))
            return {};
        QString scelta = parte;
        if (!QFileInfo::exists(percorso + u'/' + parte)) {
            const QStringList voci = QDir(percorso).entryList(
                QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
            for (const QString& voce : voci) {
                if (voce.compare(parte, Qt::CaseInsensitive) == 0) {
                    scelta = voce;
                    break;
                }
            }
        }
        percorso += u'/' + scelta;
    }
    // A link inside the folder may lead out of it: the real place decides.
    const QString base = QFileInfo(cartella).canonicalFilePath();
    const QString reale = percorsoReale(percorso);
    if (base.isEmpty() || !reale.startsWith(base + u'/'))
        return {};
    return percorso;
}

void ATTENDI(double millisecondi)
{
    QElapsedTimer orologio;
    orologio.start();
    while (orologio.elapsed() < millisecondi) {
        QEventLoop ciclo;
        QTimer::singleShot(std::max<qint64>(1, qint64(millisecondi) - orologio.elapsed()), &ciclo,
                           &QEventLoop::quit);
        ciclo.exec();
    }
}

void ELIMINA_FILE(const QString& percorso)
{
    for (int tentativo = 1; tentativo <= 3; ++tentativo) {
        if (QFile::remove(percorso) || !QFileInfo::exists(percorso))
            return;
        if (tentativo < 3)
            ATTENDI(1500);
    }
}

void CREA_CARTELLA(const QString& percorso)
{
    QDir().mkdir(percorso);
}

Esito esegui(const QString& cartellaProgramma, const QString& riga, QString* avviso)
{
    const QString cartella = QDir::cleanPath(QDir(cartellaProgramma).absolutePath());
    const QString appoggio = cartella + u'/' + kAppoggio;
    const QString tempBmp = appoggio + u'/' + kTempBmp;
    const QString tempBin = appoggio + u'/' + kTempBin;

    CREA_CARTELLA(appoggio);

    const Comando c = leggiComando(riga);
    Esito esito = Esito::Scritto;
    QProcess pixpack;
    [&] {
        if (c.sorgente.isEmpty() || c.destinazione.isEmpty() || !misuraAccettabile(c.larghezza, c.altezza)) {
            esito = Esito::ArgomentiNonValidi;
            return;
        }
        const QString sorgente = percorsoNelProgramma(cartella, c.sorgente);
        const QString destinazione = percorsoNelProgramma(cartella, c.destinazione);
        if (sorgente.isEmpty() || destinazione.isEmpty()) {
            esito = Esito::NomeNonAmmesso;
            return;
        }
        if (!esiste(sorgente)) {
            esito = Esito::SorgenteMancante;
            return;
        }
        // Read before the destination goes: the two may be the same file. A
        // file of no picture format gives the plain background; a damaged
        // picture is refused.
        QString difetto;
        const QImage immagine = qz::caricaFigura(sorgente, &difetto);
        if (!difetto.isEmpty()) {
            esito = Esito::SorgenteDifettosa;
            if (avviso)
                *avviso = QStringLiteral("RASTEL: immagine ") + c.sorgente + QStringLiteral(" non valida (") +
                          difetto + QStringLiteral("); nessun file scritto.");
            return;
        }
        const QImage superficie = disegnaSuperficie(immagine, c.larghezza, c.altezza);
        ATTENDI(200);

        // A file an earlier run left and this one cannot delete would pass
        // for this run's work.
        for (const QString& temp : {tempBmp, tempBin}) {
            if (qz::FILE_PRESENTE(temp))
                ELIMINA_FILE(temp);
            if (qz::FILE_PRESENTE(temp)) {
                esito = Esito::TempNonCancellabile;
                if (avviso)
                    *avviso = QStringLiteral("RASTEL: impossibile cancellare ") + temp +
                              QStringLiteral(" lasciato da un'altra elaborazione; nessun file scritto.");
                return;
            }
        }
        const QByteArray bmp = qz::datiBmp(superficie);
        QString perche = bmp.isEmpty() ? QStringLiteral("immagine non convertibile") : QString();
        if (perche.isEmpty())
            qz::scriviFileIntero(tempBmp, bmp, &perche);
        if (!perche.isEmpty()) {
            esito = Esito::TempBmpMancante;
            if (avviso)
                *avviso = QStringLiteral("RASTEL: impossibile scrivere ") + tempBmp + QStringLiteral(" (") + perche +
                          QStringLiteral("); nessun file scritto.");
            return;
        }

        if (!avviaPixpack(pixpack, cartella)) {
            esito = Esito::PixpackNonAvviato;
            return;
        }
        if (!attendiTempBin(pixpack, tempBin, qint64(c.larghezza) * c.altezza * 2)) {
            esito = Esito::TempBinMancante;
            return;
        }

        const QString finale = percorsoNelProgramma(cartella, c.destinazione);
        const QString nuovo = percorsoDaCreare(finale, c.destinazione);
        QString motivo;
        if (!scriviDestinazione(tempBin, nuovo, c.larghezza, c.altezza, &motivo)) {
            esito = Esito::ScritturaFallita;
            if (avviso)
                *avviso = QStringLiteral("RASTEL: impossibile scrivere ") + motivo + QStringLiteral("; nessun file scritto.");
            return;
        }
        // The old file under the name in other case goes only now that its
        // replacement is whole.
        if (esiste(finale) && QFileInfo(finale).canonicalFilePath() != QFileInfo(nuovo).canonicalFilePath())
            ELIMINA_FILE(finale);
    }();

    // A PIXPACK that outlived the wait has nothing left to give this run.
    if (pixpack.state() != QProcess::NotRunning) {
        pixpack.kill();
        pixpack.waitForFinished(-1);
    }
    ATTENDI(200);
    return esito;
}

} // namespace rastel
