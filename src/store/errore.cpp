/*
 * Turns failures into Italian reasons and reports them in the trace log and, when asked, in a box.
 * Building a reason and reporting it are separate steps: a caller gets a string from one of the
 * functions that read an errno, a path, a Qt file, an exception or an SQLite message, then passes
 * it on with its own text. The errno table is shared by the path and file checks, so the same
 * system failure reads the same from both. Nothing is kept between calls.
 */
#include "errore.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileDevice>
#include <cerrno>
#include <cstring>
#include <sys/stat.h>
#include <unistd.h>

#include "ask.h"
#include "db.h"
#include "log.h"

namespace qz {

namespace {
// Joins text and reason on one line for the log: "A" and "B" give "A: B", while an empty reason
// leaves "A" with no dangling colon.
QString unisci(const QString& testo, const QString& motivo)
{
    return motivo.isEmpty() ? testo : testo + QStringLiteral(": ") + motivo;
}
} // namespace

void REGISTRA_ERRORE(const QString& testo, const QString& motivo)
{
    SCRIVI_LOG_TX(QStringLiteral("ERRORE"), unisci(testo, motivo));
}

void MOSTRA_ERRORE(const QString& testo, const QString& motivo)
{
    // Logged before the box opens, so the record does not wait for the user's answer.
    REGISTRA_ERRORE(testo, motivo);
    const QString mostrato = motivo.isEmpty() ? testo : testo + QLatin1Char('\n') + motivo;
    MsgBox(mostrato, vbOKOnly, QStringLiteral("ERRORE"), 3);
}

QString motivoErrno(int numero)
{
    switch (numero) {
    // A call can fail without setting errno; strerror(0) would then describe a success.
    case 0: return QStringLiteral("Errore sconosciuto");
    case ENOSPC:
    case EDQUOT: return QStringLiteral("Spazio su disco insufficiente");
    case EACCES:
    case EPERM: return QStringLiteral("Permesso negato");
    case EROFS: return QStringLiteral("Il disco e' di sola lettura");
    case ENOENT: return QStringLiteral("File o cartella inesistente");
    case EISDIR: return QStringLiteral("Al posto del file c'e' una cartella");
    case ENOTDIR: return QStringLiteral("Percorso non valido: una parte non e' una cartella");
    case EEXIST: return QStringLiteral("Il file esiste gia'");
    case EIO: return QStringLiteral("Errore di lettura o scrittura sul disco");
    case ENAMETOOLONG: return QStringLiteral("Nome del file troppo lungo");
    case EFBIG: return QStringLiteral("File troppo grande");
    default:
        // strerror answers in the locale's encoding, hence the local 8-bit conversion.
        return QStringLiteral("Errore del sistema: ") + QString::fromLocal8Bit(std::strerror(numero));
    }
}

QString motivoNonLeggibile(const QString& percorso)
{
    if (percorso.isEmpty())
        return motivoErrno(ENOENT);
    // The C calls below need the name as bytes in the file system's encoding.
    const QByteArray nome = QFile::encodeName(percorso);
    struct stat st {};
    // stat follows links, so a link to a regular file is judged by its target.
    if (::stat(nome.constData(), &st) != 0) {
        // Saved at once, because the lstat below may overwrite errno.
        const int numero = errno;
        if (numero == ELOOP)
            return QStringLiteral("Il collegamento gira su se stesso e non porta a nessun file");
        struct stat l {};
        // ENOENT from stat covers both a missing name and a link whose target is missing. lstat
        // looks at the link itself, so its success on a link singles out the second case.
        if (numero == ENOENT && ::lstat(nome.constData(), &l) == 0 && S_ISLNK(l.st_mode))
            return QStringLiteral("Il collegamento porta a un file che non esiste");
        return motivoErrno(numero);
    }
    if (S_ISDIR(st.st_mode))
        return QStringLiteral("E' una cartella, non un file");
    // The type is known from stat alone; merely opening a FIFO for reading can block until a
    // writer appears.
    if (S_ISFIFO(st.st_mode) || S_ISSOCK(st.st_mode))
        return QStringLiteral("Non e' un file ma un canale tra programmi: la sua lettura non finirebbe");
    if (!S_ISREG(st.st_mode))
        return QStringLiteral("Non e' un file ma un dispositivo");
    if (::access(nome.constData(), R_OK) != 0)
        return motivoErrno(errno);
    return {};
}

QString motivoFile(const QFileDevice& file)
{
    // QFile keeps no errno, but its text is the system's; map the common ones.
    const QString tecnico = file.errorString();
    static const int noti[] = {ENOSPC, EACCES, EROFS, ENOENT, EISDIR, ENOTDIR, EEXIST, EIO, ENAMETOOLONG, EFBIG};
    for (int n : noti) {
        // Looked for inside the text, not compared whole, so words around the system's message do
        // not matter. Both sides come from the same locale.
        if (tecnico.contains(QString::fromLocal8Bit(std::strerror(n)), Qt::CaseInsensitive))
            return motivoErrno(n);
    }
    // Qt words a few of them itself, in the translation it has loaded.
    static const struct {
        int numero;
        const char* testo;
    } diQt[] = {{ENOENT, "No such file or directory"},
                {EACCES, "Permission denied"},
                {ENOSPC, "No space left on device"}};
    for (const auto& q : diQt) {
        // translate returns the English source when no translation is loaded, so one test covers
        // both cases.
        if (tecnico.contains(QCoreApplication::translate("QIODevice", q.testo), Qt::CaseInsensitive))
            return motivoErrno(q.numero);
    }
    // A short write (a size limit reached) leaves no system text worth showing.
    const bool muto = tecnico.isEmpty() || tecnico.compare(QLatin1String("Unknown error"), Qt::CaseInsensitive) == 0;
    // Adds the technical text in brackets, or leaves the Italian alone when that text says
    // nothing.
    auto conTecnico = [&](const QString& italiano) {
        return muto ? italiano : italiano + QStringLiteral(" (") + tecnico + QLatin1Char(')');
    };
    // Reached only when no known wording matched; the device's broad error category then decides.
    // NoError gives an empty reason.
    switch (file.error()) {
    case QFileDevice::NoError: return QString();
    case QFileDevice::OpenError: return conTecnico(QStringLiteral("Impossibile aprire il file"));
    case QFileDevice::WriteError: return conTecnico(QStringLiteral("Scrittura non riuscita"));
    case QFileDevice::ReadError: return conTecnico(QStringLiteral("Lettura non riuscita"));
    case QFileDevice::PermissionsError: return motivoErrno(EACCES);
    case QFileDevice::ResourceError: return motivoErrno(ENOSPC);
    default: return QStringLiteral("Errore del file: ") + tecnico;
    }
}

QString motivoEccezione(const std::exception& e)
{
    // Tested by dynamic type, so one catch of std::exception serves database errors and others
    // alike.
    if (const auto* d = dynamic_cast<const db::Error*>(&e))
        return d->testo();
    return QStringLiteral("Errore imprevisto: ") + QString::fromLocal8Bit(e.what());
}

QString motivoSqlite(const QString& messaggio)
{
    // SQLite's texts start with the kind of failure; what follows it (a
    // table or column name) is kept.
    struct Voce {
        const char* inizio;
        const char* italiano;
    };
    // The first entry that starts the message wins, so an entry that begins with another's whole
    // text must stand before it.
    static const Voce voci[] = {
        {"CHECK constraint failed", "Valore non ammesso dal controllo del campo"},
        {"UNIQUE constraint failed", "Valori duplicati nella chiave"},
        {"PRIMARY KEY constraint failed", "Valori duplicati nella chiave"},
        {"NOT NULL constraint failed", "Valore obbligatorio mancante"},
        {"FOREIGN KEY constraint failed", "Riferimento a un record inesistente"},
        {"database or disk is full", "Spazio su disco insufficiente"},
        {"attempt to write a readonly database", "Il database e' di sola lettura"},
        {"database is locked", "Il database e' bloccato da un altro utente"},
        {"database table is locked", "Il database e' bloccato da un altro utente"},
        {"unable to open database file", "Impossibile aprire il file del database"},
        {"file is not a database", "Il file non e' un database"},
        {"database disk image is malformed", "Il file del database e' danneggiato"},
        {"disk I/O error", "Errore di lettura o scrittura sul disco"},
        {"no such table", "Tabella inesistente"},
        {"no such column", "Campo inesistente"},
        {"out of memory", "Memoria insufficiente"},
        {"interrupted", "Operazione interrotta"},
    };
    const QString m = messaggio.trimmed();
    for (const Voce& v : voci) {
        const QString inizio = QString::fromLatin1(v.inizio);
        if (!m.startsWith(inizio, Qt::CaseInsensitive))
            continue;
        // "CHECK constraint failed: X" or "... failed in X": X is a name.
        QString resto = m.mid(inizio.size()).trimmed();
        // For "UNIQUE constraint failed: OP.IdOp" the rest is ": OP.IdOp"; without its colon it
        // gives "Valori duplicati nella chiave (OP.IdOp)".
        if (resto.startsWith(QLatin1Char(':')))
            resto = resto.mid(1).trimmed();
        else if (resto.startsWith(QLatin1String("in "), Qt::CaseInsensitive))
            resto = resto.mid(3).trimmed();
        const QString italiano = QString::fromLatin1(v.italiano);
        return resto.isEmpty() ? italiano : italiano + QStringLiteral(" (") + resto + QLatin1Char(')');
    }
    if (m.isEmpty())
        return QStringLiteral("Errore del database");
    return QStringLiteral("Errore del database: ") + m;
}

} // namespace qz
