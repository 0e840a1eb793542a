#include "startup.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>
#include <QPair>
#include <cmath>

#include "ask.h"
#include "database.h"
#include "db.h"
#include "errore.h"
#include "ini.h"
#include "log.h"
#include "paths.h"
#include "secret.h"
#include "state.h"
#include "util.h"
#include "vb.h"

namespace qz {

namespace {

const char* const kChiaviSegrete[] = {"CODICE_SETTING", "PASSWORD_FTP", "PASSWORD_OP99",
                                      "PASSWORD_OP1", "PASSWORD_OP1_CLIENTE"};

std::function<void()>& fineProgramma()
{
    static std::function<void()> f;
    return f;
}

// A numeric settings value as the run-time converts it: the regional form
// when the whole text is one, then the plain one a settings file may hold
// ("3.5"), else as far as it reads.
double numero(const QString& testo)
{
    bool ok = false;
    const QString t = testo.trimmed();
    QLocale().toDouble(t, &ok);
    if (ok)
        return NumeroLocale(t);
    const double v = QLocale::c().toDouble(t, &ok);
    return ok ? v : NumeroLocale(t);
}

// A 16-bit whole number, or ok = false when the value does not fit.
int16_t intero16(double v, bool* ok)
{
    try {
        const int16_t n = CInt(v);
        *ok = true;
        return n;
    } catch (const db::Error&) {
        *ok = false;
        return 0;
    }
}

// A flag key: a number switches on only when it is exactly "1"; any other
// text is rewritten "0".
bool leggiFlag(const QString& chiave)
{
    const QString v = LEGGI_INI(chiave);
    if (IsNumeric(v))
        return v == QLatin1String("1");
    SCRIVI_INI(chiave, QStringLiteral("0"));
    return false;
}

// A whole number written as digits alone, without leading zeros; empty when
// the value is not one.
QString cifreCanoniche(double v)
{
    if (!std::isfinite(v) || v < 0 || v != std::floor(v) || v >= 1e15)
        return {};
    return QString::number(static_cast<qint64>(v));
}

// The settings file must read whole: one that does not would turn into a
// first installation, or lose every later write.
bool impostazioniLeggibili()
{
    QString motivo;
    if (INI_LEGGIBILE(&motivo))
        return true;
    MsgBox(QStringLiteral("IMPOSSIBILE LEGGERE LE IMPOSTAZIONI!\r\n") + motivo +
               QStringLiteral("\r\nCorreggere il file e avviare di nuovo QZ."),
           vbOKOnly, QStringLiteral("ERRORE"), 3);
    return false;
}

// The database named by the settings, with every "'" turned into a blank.
QString archivioDelleImpostazioni()
{
    return LEGGI_INI(QStringLiteral("ATTUALEDB")).replace(QLatin1Char('\''), QLatin1Char(' '));
}

// Step 17: a counter number that is not a whole number from 1 up is taken as 1.
void leggiBanco()
{
    const QString v = LEGGI_INI(QStringLiteral("BANCO"));
    bool ok = false;
    int16_t n = IsNumeric(v) ? intero16(numero(v), &ok) : 0;
    if (!ok || n < 1) {
        SCRIVI_INI(QStringLiteral("BANCO"), QStringLiteral("1"));
        n = 1;
    }
    StatoProgramma.BANCO = n;
}

// Opens the database (steps 17 and 18); the error text when it fails.
QString apriArchivio()
{
    leggiBanco();
    QString motivo;
    APRE_DB(&motivo);
    if (!StatoProgramma.ATTUALEDB.isEmpty())
        return {};
    return motivo.isEmpty() ? QStringLiteral("Apertura non riuscita.") : motivo;
}

// The database named by the settings, made usable and opened: a missing one
// is created (or the start ends), one that cannot be opened is named with its
// reason and another or a new one is offered. False when no usable database
// was chosen: no password is asked that could not be checked.
bool archivioAperto()
{
    for (;;) {
        if (!QFileInfo(StatoProgramma.ATTUALEDB).isFile())
            CREADB();
        if (StatoProgramma.ATTUALEDB.isEmpty())
            return false;
        const QString percorso = StatoProgramma.ATTUALEDB;
        QString motivo = MOTIVO_ARCHIVIO_INUTILIZZABILE(percorso);
        if (motivo.isEmpty())
            motivo = apriArchivio();
        if (motivo.isEmpty())
            return true;
        // A partial opening holds the file: it is released while the user chooses.
        CHIUDE_DB();
        StatoProgramma.ATTUALEDB = percorso;
        const QString nome = QDir::toNativeSeparators(percorso);
        SCRIVI_LOG_TX(QStringLiteral("ERRORE"), nome + QStringLiteral(": ") + motivo);
        const int scelta = domande().chiedi(
            QStringLiteral("IMPOSSIBILE APRIRE L'ARCHIVIO %1!\r\n%2\r\nScegliere un altro archivio o crearne uno nuovo.")
                .arg(nome, motivo),
            QStringLiteral("ERRORE"), 3, 1,
            {QStringLiteral("ALTRO ARCHIVIO"), QStringLiteral("NUOVO ARCHIVIO"), QStringLiteral("ESCI")});
        if (scelta == 1) {
            SELEZIONA_DATABASE();
            // The chosen database was written to the settings; one whose
            // opening failed there is tried again here, to be named.
            if (StatoProgramma.ATTUALEDB.isEmpty())
                StatoProgramma.ATTUALEDB = archivioDelleImpostazioni();
        } else if (scelta == 2) {
            CREADB();
        } else {
            return false;
        }
    }
}

} // namespace

bool RESET_DA_MARCATORE(QList<QPair<QString, QString>>* segreti)
{
    const QString marcatore = inProgramFolder(QStringLiteral("INDEX.INI"));
    if (!QFileInfo::exists(marcatore))
        return false;

    // What the reset needs of the old settings, read before anything goes.
    const QString database = LEGGI_INI(QStringLiteral("ATTUALEDB"));
    QList<QPair<QString, QString>> letti;
    for (const char* k : kChiaviSegrete) {
        const QString v = LEGGI_INI(QLatin1String(k));
        if (!v.isEmpty())
            letti.append({QLatin1String(k), v});
    }

    // The marker goes first: one that cannot be removed would reset the
    // installation at every start, so the reset stops here.
    CANCELLA_FILE(marcatore);
    if (QFileInfo::exists(marcatore)) {
        SCRIVI_LOG_TX(QStringLiteral("ERRORE"), QStringLiteral("INDEX.INI non cancellabile: reset annullato"));
        return false;
    }

    // Only a regular file that really is a database is removed.
    if (!database.isEmpty()) {
        const QFileInfo fi(database);
        if (fi.isFile() && !fi.isSymLink() && db::looksLikeDatabase(database))
            CANCELLA_FILE(database);
    }
    CANCELLA_FILE(settingsFilePath());
    if (segreti)
        *segreti = letti;
    return true;
}

bool AVVIO_PROGRAMMA()
{
    // 1-4
    SCRIVI_LOG_OPERAZIONI(QStringLiteral("* START *"));
    IMPOSTA_COLORI();
    QDir::setCurrent(programFolder());
    CREA_CARTELLA(inProgramFolder(QStringLiteral("IMMAGINI")));
    CREA_CARTELLA(inProgramFolder(QStringLiteral("LIBRERIA")));

    // Nothing is read from, reset or written over a settings file that
    // does not read whole.
    if (!impostazioniLeggibili())
        return false;

    // 5
    QList<QPair<QString, QString>> segreti;
    const bool reset = RESET_DA_MARCATORE(&segreti);

    // 6
    if (QFileInfo::exists(settingsFilePath())) {
        if (LEGGI_INI(QStringLiteral("FLG_DISABLE_CHECKIP")).isEmpty())
            SCRIVI_INI(QStringLiteral("FLG_DISABLE_CHECKIP"), QStringLiteral("0"));
    } else {
        SCRIVI_INI(QStringLiteral("ATTUALEDB"), inProgramFolder(QStringLiteral("Generico.MDB")));
        SCRIVI_INI(QStringLiteral("NUM_RICETTE"), QStringLiteral("500"));
        SCRIVI_INI(QStringLiteral("FLG_OBBLIGA_SAVE"), QStringLiteral("0"));
        SCRIVI_INI(QStringLiteral("NUM_CLIENTE"), reset ? QStringLiteral("1") : QStringLiteral("0"));
        SCRIVI_INI(QStringLiteral("NOME_PUBBLICITA"), QStringLiteral("ANI101.BIN"));
        // The installation's secrets survive a reset.
        for (const auto& s : segreti)
            SCRIVI_INI(s.first, s.second);
    }

    // 7
    QString v = LEGGI_INI(QStringLiteral("NOME_PUBBLICITA"));
    if (v.isEmpty()) {
        v = QStringLiteral("ANI101.BIN");
        SCRIVI_INI(QStringLiteral("NOME_PUBBLICITA"), v);
    }
    Setting.NOME_PUBBLICITA = v;

    // 8
    v = LEGGI_INI(QStringLiteral("NUM_CLIENTE"));
    bool ok = false;
    int16_t n = IsNumeric(v) ? intero16(numero(v), &ok) : 0;
    if (!ok) {
        SCRIVI_INI(QStringLiteral("NUM_CLIENTE"), QStringLiteral("0"));
        n = 0;
    }
    Setting.NUM_CLIENTE = n;

    // 9
    v = LEGGI_INI(QStringLiteral("NUM_RICETTE"));
    if (IsNumeric(v)) {
        Setting.NUM_RICETTE = numero(v) == 2000 ? 2000 : 500;
    } else {
        SCRIVI_INI(QStringLiteral("NUM_RICETTE"), QStringLiteral("500"));
        Setting.NUM_RICETTE = 500;
    }

    // 10, 11
    Setting.FLG_OBBLIGA_SAVE = leggiFlag(QStringLiteral("FLG_OBBLIGA_SAVE"));
    Setting.FLG_DISABLE_CHECKIP = leggiFlag(QStringLiteral("FLG_DISABLE_CHECKIP"));

    // 12, 14 (the settings file keeps the apostrophes)
    StatoProgramma.ATTUALEDB = archivioDelleImpostazioni();

    // 13: the leading number; 0 (or one too large for a scale ID) means none.
    v = LEGGI_INI(QStringLiteral("ATTUALEBIL"));
    n = intero16(Val(v), &ok);
    if (!ok || n == 0) {
        SCRIVI_INI(QStringLiteral("ATTUALEBIL"), QStringLiteral("1"));
        n = 1;
    }
    StatoProgramma.ATTUALEBIL = n;

    // 15 to 18, as one loop: a database that cannot be opened is named and
    // another or a new one is offered.
    return archivioAperto();
}

bool VERIFICA_OPERATORE(const QString& parola, bool ricorda, const std::function<void()>& attesa, QString* errore)
{
    if (errore)
        errore->clear();
    const QString testo = UCase(parola);
    if (testo.isEmpty())
        return false;
    // A database that cannot be read is never taken for a wrong password.
    auto guasto = [&](const QString& motivo) {
        SCRIVI_LOG_TX(QStringLiteral("ERRORE"), motivo);
        if (errore)
            *errore = motivo;
        return false;
    };
    if (VERIFICA_NULLO(Archivio.OP)) {
        const QString percorso = StatoProgramma.ATTUALEDB;
        QString motivo;
        APRE_DB(&motivo);
        if (VERIFICA_NULLO(Archivio.OP)) {
            StatoProgramma.ATTUALEDB = percorso;
            return guasto(motivo.isEmpty() ? QStringLiteral("Archivio non aperto.") : motivo);
        }
    }
    try {
        db::Cursor* op = Archivio.OP.get();
        op->moveFirst();
        while (!op->eof()) {
            if (verifyPassword(testo, op->text(QStringLiteral("Parola")))) {
                const auto id = static_cast<int16_t>(op->number(QStringLiteral("IdOp")));
                const QString nome = op->text(QStringLiteral("Nome"));
                const QString digest = op->text(QStringLiteral("Parola"));
                const auto master = static_cast<int16_t>(op->number(QStringLiteral("FlgMaster")));
                Operatore.IdOp = id;
                Operatore.Nome = nome;
                Operatore.Parola = digest;
                Operatore.FlgMaster = master;
                SCRIVI_INI(QStringLiteral("LASTPASSWORD"), ricorda ? passwordDigest(testo) : QString());
                return true;
            }
            if (attesa)
                attesa();
            // The database may have been closed while events ran.
            if (Archivio.OP.get() != op)
                return guasto(QStringLiteral("L'archivio e' stato chiuso durante la verifica."));
            op->moveNext();
        }
    } catch (const std::exception& e) {
        return guasto(motivoEccezione(e));
    }
    return false;
}

bool CODICE_SETTING_VALIDO(double valore)
{
    const QString codice = Trim(LEGGI_INI(QStringLiteral("CODICE_SETTING")));
    if (codice.isEmpty())
        return false;
    QString atteso;
    bool cifre = true;
    for (QChar c : codice)
        cifre = cifre && c >= QLatin1Char('0') && c <= QLatin1Char('9');
    if (cifre) {
        int i = 0;
        while (i < codice.size() - 1 && codice[i] == QLatin1Char('0'))
            ++i;
        atteso = codice.mid(i);
    } else if (IsNumeric(codice)) {
        atteso = cifreCanoniche(numero(codice));
    }
    const QString digitato = cifreCanoniche(valore);
    if (atteso.isEmpty() || digitato.isEmpty())
        return false;
    return constantTimeEquals(atteso.toLatin1(), digitato.toLatin1());
}

bool CARICA_TRADUZIONE_QT()
{
    static QTranslator* traduzione = nullptr;
    if (traduzione)
        return true;
    auto* t = new QTranslator(QCoreApplication::instance());
    if (!t->load(QLocale(QLocale::Italian, QLocale::Italy), QStringLiteral("qtbase"), QStringLiteral("_"),
                 QLibraryInfo::path(QLibraryInfo::TranslationsPath))) {
        delete t;
        return false;
    }
    QCoreApplication::installTranslator(t);
    traduzione = t;
    return true;
}

void FINE_PROGRAMMA()
{
    if (fineProgramma())
        fineProgramma()();
    else
        QCoreApplication::exit(0);
}

void setFineProgramma(std::function<void()> fine) { fineProgramma() = std::move(fine); }

} // namespace qz
