#include "ini.h"

#include <QFile>
#include <QFileDevice>
#include <QFileInfo>
#include <QStringList>

#include "ask.h"
#include "cp1252.h"
#include "errore.h"
#include "log.h"
#include "paths.h"
#include "scrittura.h"
#include "util.h"
#include "vb.h"

namespace qz {

namespace {

constexpr int RIGHE_MAX = 21;
const char* const ERRORE = "ERRORE";

bool inList(const QString& chiave, std::initializer_list<const char*> keys)
{
    for (const char* k : keys)
        if (chiave.compare(QLatin1String(k), Qt::CaseInsensitive) == 0)
            return true;
    return false;
}

// The file's lines as written: CR LF ends a line; a lone CR or LF does too,
// so a file edited by hand elsewhere still reads line by line.
bool readLines(QStringList& lines, QString& errore)
{
    QFile f(settingsFilePath());
    if (QFileInfo(f).isDir()) {
        errore = QStringLiteral("Il file delle impostazioni ") + settingsFilePath() +
                 QStringLiteral(" e' una cartella");
        return false;
    }
    if (!f.open(QIODevice::ReadOnly)) {
        errore = QStringLiteral("Impossibile leggere il file delle impostazioni ") +
                 settingsFilePath() + QStringLiteral(": ") + motivoFile(f);
        return false;
    }
    const QByteArray all = f.readAll();
    if (f.error() != QFileDevice::NoError) {
        errore = QStringLiteral("Errore di lettura del file delle impostazioni: ") + motivoFile(f);
        return false;
    }
    f.close();
    // A file saved by an editor as UTF-8 starts with a byte-order mark: it
    // is not part of the first key, and its lines are read as UTF-8.
    static const QByteArray bom("\xEF\xBB\xBF");
    const bool utf8 = all.startsWith(bom);
    for (const QByteArray& riga : DIVIDI_RIGHE(utf8 ? all.mid(bom.size()) : all))
        lines << (utf8 ? fromTextFile(riga) : fromCp1252(riga));
    return true;
}

QString keyOf(const QString& line) { return line.left(line.indexOf(u'=')); }

// Blanks alone carry nothing: such a line counts as an empty one.
bool isBlank(const QString& line) { return line.trimmed().isEmpty(); }

bool hasBreakingChar(const QString& s)
{
    return s.contains(u'\r') || s.contains(u'\n') || s.contains(QChar(0));
}

// The file is Windows-1252: a character it has no code for would come back
// as "?" (a database path under a folder named in Polish is then lost).
bool hasUnwritableChar(const QString& s) { return !primoFuoriCp1252(s).isEmpty(); }

// The settings key a damaged line starts with (the longest that fits), or
// "" when it starts with none.
QString chiaveIniziale(const QString& riga)
{
    static const char* const chiavi[] = {
        "ATTUALEDB",     "BANCO",        "ATTUALEBIL",    "NUM_RICETTE",  "FLG_OBBLIGA_SAVE",
        "FLG_DISABLE_CHECKIP", "NUM_CLIENTE", "NOME_PUBBLICITA", "LASTPASSWORD", "CODICE_SETTING",
        "PASSWORD_FTP",  "PASSWORD_OP99", "PASSWORD_OP1", "PASSWORD_OP1_CLIENTE"};
    const QString testo = riga.trimmed();
    QString trovata;
    for (const char* k : chiavi) {
        const QLatin1String chiave(k);
        if (chiave.size() > trovata.size() && testo.startsWith(chiave, Qt::CaseInsensitive))
            trovata = chiave;
    }
    return trovata;
}

// A value as a log line quotes it: a long one is cut, with its length.
QString citato(const QString& valore)
{
    constexpr qsizetype kMassimo = 200;
    if (valore.size() <= kMassimo)
        return valore;
    return valore.left(kMassimo) + QStringLiteral("... (%1 caratteri)").arg(valore.size());
}

} // namespace

bool INI_LEGGIBILE(QString* errore)
{
    const QString path = settingsFilePath();
    if (!FILE_PRESENTE(path))
        return true;
    QStringList lines;
    QString motivo;
    if (readLines(lines, motivo)) {
        for (qsizetype i = 0; i < lines.size(); ++i) {
            if (isBlank(lines.at(i)) || lines.at(i).contains(u'='))
                continue;
            // The place and the key only, on screen and in the log: a
            // damaged line may hold a secret ("PASSWORD_FTP" and its value).
            motivo = QStringLiteral("Il file delle impostazioni %1 ha alla riga %2 un testo senza \"=\"")
                         .arg(path)
                         .arg(i + 1);
            const QString chiave = chiaveIniziale(lines.at(i));
            if (!chiave.isEmpty())
                motivo += QStringLiteral(" (chiave %1)").arg(chiave);
            SCRIVI_LOG_TX(QLatin1String(ERRORE), motivo);
            if (errore)
                *errore = motivo;
            return false;
        }
    }
    if (motivo.isEmpty())
        return true;
    SCRIVI_LOG_TX(QLatin1String(ERRORE), motivo);
    if (errore)
        *errore = motivo;
    return false;
}

namespace {
// The last write failure the user was told of, until a write succeeds.
QString giaDetto;
} // namespace

QString settingsFilePath() { return inProgramFolder(QStringLiteral("ORBCFG.INI")); }

bool isCaseKeptKey(const QString& chiave)
{
    return inList(chiave, {"CODICE_SETTING", "PASSWORD_FTP", "PASSWORD_OP99", "PASSWORD_OP1",
                           "PASSWORD_OP1_CLIENTE", "ATTUALEDB"});
}

bool isNeverLoggedKey(const QString& chiave)
{
    return inList(chiave, {"CODICE_SETTING", "PASSWORD_FTP", "PASSWORD_OP99", "PASSWORD_OP1",
                           "PASSWORD_OP1_CLIENTE", "LASTPASSWORD"});
}

QString LEGGI_INI(const QString& chiave)
{
    QStringList lines;
    QString errore;
    if (!readLines(lines, errore)) {
        SCRIVI_LOG_TX(QLatin1String(ERRORE), errore);
        return {};
    }
    QString result;
    for (const QString& line : lines) {
        const qsizetype eq = line.indexOf(u'=');
        if (eq < 0)
            break; // a line without "=" (an empty one too) ends the reading
        if (line.left(eq).compare(chiave, Qt::CaseInsensitive) == 0) {
            result = line.mid(eq + 1);
            if (!isCaseKeptKey(chiave))
                result = UCase(result);
            break;
        }
    }
    if (!isNeverLoggedKey(chiave))
        SCRIVI_LOG_OPERAZIONI(QStringLiteral("Get by ini, Chiave=") + citato(chiave) +
                              QStringLiteral(", Valore=") + citato(result));
    return result;
}

bool SCRIVI_INI(const QString& chiave, const QString& valore)
{
    if (!isNeverLoggedKey(chiave))
        SCRIVI_LOG_OPERAZIONI(QStringLiteral("Put in ini, Chiave=") + citato(chiave) +
                              QStringLiteral(", Valore=") + citato(valore));

    // The user learns that the value was not kept; the value itself may be
    // a secret and is never shown.
    auto fail = [&chiave](const QString& errore) {
        SCRIVI_LOG_TX(QLatin1String(ERRORE), errore);
        MsgBox(QStringLiteral("IMPOSSIBILE SALVARE L'IMPOSTAZIONE %1!\r\n").arg(chiave) + errore, vbOKOnly,
               QStringLiteral("ERRORE"), 3);
        return false;
    };

    // A line break or NUL would split the entry into lines of its own; "=" in
    // a key would move the key's end. The key is named, never the value.
    if (chiave.isEmpty() || hasBreakingChar(chiave) || chiave.contains(u'=') || hasUnwritableChar(chiave))
        return fail(QStringLiteral("Chiave non valida per il file delle impostazioni"));
    if (hasBreakingChar(valore))
        return fail(QStringLiteral("Valore non valido per la chiave ") + chiave);
    if (hasUnwritableChar(valore))
        return fail(QStringLiteral("Il valore per la chiave %1 contiene caratteri che il file delle impostazioni "
                                   "non puo' contenere (solo quelli dell'alfabeto occidentale)")
                        .arg(chiave));

    const QString nuovo = UCase(chiave) + u'=' + (isCaseKeptKey(chiave) ? valore : UCase(valore));

    QStringList righe;
    bool found = false;
    if (QFile::exists(settingsFilePath())) {
        QStringList lines;
        QString errore;
        if (!readLines(lines, errore))
            return fail(errore);
        for (const QString& line : lines) {
            if (isBlank(line))
                continue; // empty lines are dropped on rewrite
            if (righe.size() >= RIGHE_MAX)
                return fail(QStringLiteral("Il file delle impostazioni supera le %1 righe").arg(RIGHE_MAX));
            if (!line.contains(u'='))
                return fail(QStringLiteral("Riga senza \"=\" nel file delle impostazioni"));
            // A line written by an editor in UTF-8 may hold what the code
            // page cannot: rewritten, it would lose it.
            if (hasUnwritableChar(line))
                return fail(QStringLiteral("La chiave %1 del file delle impostazioni contiene caratteri che non "
                                           "possono essere salvati (solo quelli dell'alfabeto occidentale)")
                                .arg(keyOf(line)));
            if (keyOf(line).compare(chiave, Qt::CaseInsensitive) == 0) {
                righe << nuovo;
                found = true;
            } else {
                righe << line;
            }
        }
    }
    if (!found) {
        // A write past the limit would leave a file that no later write could change.
        if (righe.size() >= RIGHE_MAX)
            return fail(QStringLiteral("Il file delle impostazioni ha gia' %1 righe").arg(RIGHE_MAX));
        righe << nuovo;
    }

    QByteArray bytes;
    for (const QString& s : righe)
        bytes += toCp1252(s) + "\r\n";

    // Only its owner may read the file: it holds secrets.
    QString motivo;
    if (!scriviFilePrivato(settingsFilePath(), bytes, &motivo)) {
        // A folder the program may not write to fails every write alike:
        // the user hears it once, the program goes on without saving.
        const QString errore = QStringLiteral("Impossibile scrivere il file delle impostazioni ") +
                               settingsFilePath() + QStringLiteral(": ") + motivo;
        if (errore == giaDetto) {
            SCRIVI_LOG_TX(QLatin1String(ERRORE), errore);
            return false;
        }
        giaDetto = errore;
        return fail(errore + QStringLiteral("\r\nLe impostazioni non vengono salvate; il programma continua."));
    }
    giaDetto.clear();
    return true;
}

} // namespace qz
