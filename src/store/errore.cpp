#include "errore.h"

#include <QFileDevice>
#include <cerrno>
#include <cstring>

#include "ask.h"
#include "db.h"
#include "log.h"

namespace qz {

namespace {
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
    REGISTRA_ERRORE(testo, motivo);
    const QString mostrato = motivo.isEmpty() ? testo : testo + QLatin1Char('\n') + motivo;
    MsgBox(mostrato, vbOKOnly, QStringLiteral("ERRORE"), 3);
}

QString motivoErrno(int numero)
{
    switch (numero) {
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
    default:
        return QStringLiteral("Errore del sistema: ") + QString::fromLocal8Bit(std::strerror(numero));
    }
}

QString motivoFile(const QFileDevice& file)
{
    // QFile keeps no errno, but its text is the system's; map the common ones.
    const QString tecnico = file.errorString();
    static const int noti[] = {ENOSPC, EACCES, EROFS, ENOENT, EISDIR, ENOTDIR, EEXIST, EIO, ENAMETOOLONG};
    for (int n : noti) {
        if (tecnico.contains(QString::fromLocal8Bit(std::strerror(n)), Qt::CaseInsensitive))
            return motivoErrno(n);
    }
    switch (file.error()) {
    case QFileDevice::NoError: return QString();
    case QFileDevice::OpenError: return QStringLiteral("Impossibile aprire il file (") + tecnico + QLatin1Char(')');
    case QFileDevice::WriteError: return QStringLiteral("Scrittura non riuscita (") + tecnico + QLatin1Char(')');
    case QFileDevice::ReadError: return QStringLiteral("Lettura non riuscita (") + tecnico + QLatin1Char(')');
    case QFileDevice::PermissionsError: return motivoErrno(EACCES);
    case QFileDevice::ResourceError: return motivoErrno(ENOSPC);
    default: return QStringLiteral("Errore del file: ") + tecnico;
    }
}

QString motivoEccezione(const std::exception& e)
{
    if (const auto* d = dynamic_cast<const db::Error*>(&e))
        return d->testo();
    return QStringLiteral("Errore imprevisto: ") + QString::fromLocal8Bit(e.what());
}

} // namespace qz
