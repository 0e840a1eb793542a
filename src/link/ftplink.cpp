// FTP side of the scale link on libcurl. The user name and password go to
// libcurl as options only (never into a URL, a log or a message), libcurl is
// limited to FTP, the host is always a checked IPv4 address and every path
// component is percent-encoded. The blocking transfer runs on a worker
// thread; the calling thread waits in its own event loop so windows paint.
#include <QCoreApplication>
#include <QEventLoop>
#include <QFile>
#include <QStringList>
#include <atomic>
#include <curl/curl.h>
#include <mutex>
#include <thread>

#include "attesa.h"
#include "errore.h"
#include "cp1252.h"
#include "ini.h"
#include "link.h"
#include "log.h"
#include "scrittura.h"
#include "state.h"
#include "vb.h"

namespace qz {

namespace {

constexpr qint64 LISTA_MAX = 16 * 1024 * 1024;
// A downloaded file beyond this is refused, not gathered in memory.
constexpr qint64 FILE_MAX = 256 * 1024 * 1024;

void initCurl()
{
    static std::once_flag una;
    std::call_once(una, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

// A name or folder the server gets must not carry control characters.
bool nomeAccettabile(const QString& s)
{
    for (const QChar c : s)
        if (c.unicode() < 32 || c.unicode() == 127)
            return false;
    return true;
}

QByteArray codifica(const QString& componente) { return toCp1252(componente).toPercentEncoding(); }

// What the server sends, gathered in memory up to a limit: a listing, or a
// downloaded file, written whole once it is all here.
template <qint64 Massimo>
size_t raccogli(char* p, size_t n, size_t m, void* ud)
{
    auto* b = static_cast<QByteArray*>(ud);
    const size_t len = n * m;
    if (b->size() + static_cast<qint64>(len) > Massimo)
        return 0;
    b->append(p, static_cast<qsizetype>(len));
    return len;
}

size_t leggiFile(char* p, size_t n, size_t m, void* ud)
{
    auto* f = static_cast<QFile*>(ud);
    const qint64 r = f->read(p, static_cast<qint64>(n * m));
    return r < 0 ? CURL_READFUNC_ABORT : static_cast<size_t>(r);
}

} // namespace

QString motivoCurl(int codice)
{
    // The common failures in the program's words; any other keeps libcurl's
    // text after an Italian lead-in.
    switch (static_cast<CURLcode>(codice)) {
    case CURLE_OK: return {};
    case CURLE_LOGIN_DENIED: return QStringLiteral("Accesso FTP rifiutato (utente o password)");
    case CURLE_COULDNT_CONNECT: return QStringLiteral("Server FTP non raggiungibile");
    case CURLE_COULDNT_RESOLVE_HOST: return QStringLiteral("Indirizzo del server FTP sconosciuto");
    case CURLE_URL_MALFORMAT: return QStringLiteral("Indirizzo o nome FTP non valido");
    case CURLE_OPERATION_TIMEDOUT: return QStringLiteral("Tempo di attesa FTP scaduto");
    case CURLE_REMOTE_ACCESS_DENIED:
    case CURLE_UPLOAD_FAILED: return QStringLiteral("Il server FTP ha rifiutato il file");
    case CURLE_REMOTE_FILE_NOT_FOUND: return QStringLiteral("File non trovato sul server FTP");
    case CURLE_REMOTE_DISK_FULL: return QStringLiteral("Spazio insufficiente sul server FTP");
    case CURLE_WRITE_ERROR: return QStringLiteral("Impossibile scrivere il file ricevuto");
    case CURLE_READ_ERROR: return QStringLiteral("Impossibile leggere il file da inviare");
    case CURLE_SEND_ERROR:
    case CURLE_RECV_ERROR:
    case CURLE_GOT_NOTHING:
    case CURLE_PARTIAL_FILE: return QStringLiteral("Connessione FTP interrotta");
    case CURLE_WEIRD_SERVER_REPLY:
    case CURLE_FTP_WEIRD_PASV_REPLY:
    case CURLE_FTP_WEIRD_227_FORMAT: return QStringLiteral("Risposta del server FTP non valida");
    case CURLE_ABORTED_BY_CALLBACK: return QStringLiteral("Comando FTP annullato");
    default: return QStringLiteral("Errore FTP: ") + QString::fromLatin1(curl_easy_strerror(static_cast<CURLcode>(codice)));
    }
}

struct FtpClient::Impl {
    CURL* curl = nullptr;
    QString host;            // checked dotted IPv4, or empty
    quint16 porta = 21;
    QByteArray utente, parola;
    bool impostato = false;
    QStringList cartella;    // components below the log-on folder
    bool assoluta = false;   // the folder starts at the server's root
    bool occupato = false;
    bool chiudiDopo = false;
    std::atomic<bool> annulla{false};
    QString errore;          // why the last command failed

    static int progresso(void* ud, curl_off_t, curl_off_t, curl_off_t, curl_off_t)
    {
        return static_cast<Impl*>(ud)->annulla.load() ? 1 : 0;
    }

    void libera()
    {
        if (curl) {
            curl_easy_cleanup(curl);
            curl = nullptr;
        }
    }

    QByteArray urlCartella(const QStringList& comp, bool abs) const
    {
        QByteArray u = "ftp://" + host.toLatin1() + ":" + QByteArray::number(porta) + "/";
        if (abs)
            u += "%2F";
        for (const QString& c : comp)
            u += codifica(c) + "/";
        return u;
    }

    // One command: the common options, then `prepara`, then the transfer on
    // a worker thread while this thread runs its event loop.
    CURLcode esegui(const QByteArray& url, const std::function<void(CURL*)>& prepara)
    {
        const CURLcode rc = eseguiComando(url, prepara);
        errore = motivoCurl(static_cast<int>(rc));
        return rc;
    }

    CURLcode eseguiComando(const QByteArray& url, const std::function<void(CURL*)>& prepara)
    {
        if (host.isEmpty() || !impostato)
            return CURLE_URL_MALFORMAT;
        initCurl();
        if (!curl)
            curl = curl_easy_init();
        if (!curl)
            return CURLE_FAILED_INIT;
        // A reset keeps the live connection: one control connection per log-on.
        curl_easy_reset(curl);
        curl_easy_setopt(curl, CURLOPT_URL, url.constData());
        curl_easy_setopt(curl, CURLOPT_PROTOCOLS_STR, "ftp");
        curl_easy_setopt(curl, CURLOPT_REDIR_PROTOCOLS_STR, "ftp");
        curl_easy_setopt(curl, CURLOPT_USERNAME, utente.constData());
        curl_easy_setopt(curl, CURLOPT_PASSWORD, parola.constData());
        curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
        curl_easy_setopt(curl, CURLOPT_CONNECTTIMEOUT, 10L);
        curl_easy_setopt(curl, CURLOPT_SERVER_RESPONSE_TIMEOUT, 30L);
        curl_easy_setopt(curl, CURLOPT_LOW_SPEED_LIMIT, 1L);
        curl_easy_setopt(curl, CURLOPT_LOW_SPEED_TIME, 30L);
        curl_easy_setopt(curl, CURLOPT_FTP_FILEMETHOD, static_cast<long>(CURLFTPMETHOD_MULTICWD));
        curl_easy_setopt(curl, CURLOPT_NOPROGRESS, 0L);
        curl_easy_setopt(curl, CURLOPT_XFERINFOFUNCTION, &Impl::progresso);
        curl_easy_setopt(curl, CURLOPT_XFERINFODATA, this);
        prepara(curl);

        occupato = true;
        annulla = false;
        CURLcode rc = CURLE_OK;
        QEventLoop loop;
        CURL* h = curl;
        std::thread lavoro([&rc, h, &loop] {
            rc = curl_easy_perform(h);
            QMetaObject::invokeMethod(&loop, "quit", Qt::QueuedConnection);
        });
        loop.exec();
        lavoro.join();
        occupato = false;
        if (chiudiDopo) {
            chiudiDopo = false;
            libera();
        }
        return rc;
    }

    // Applies a CD argument to the kept folder.
    bool nuovaCartella(const QString& arg, QStringList& comp, bool& abs) const
    {
        if (!nomeAccettabile(arg))
            return false;
        QString t = arg;
        t.replace(u'\\', u'/');
        comp = cartella;
        abs = assoluta;
        if (t.startsWith(u'/')) {
            comp.clear();
            abs = true;
        }
        for (const QString& p : t.split(u'/', Qt::SkipEmptyParts)) {
            if (p == QLatin1String("."))
                continue;
            if (p == QLatin1String("..")) {
                if (!comp.isEmpty())
                    comp.removeLast();
                continue;
            }
            comp << p;
        }
        return true;
    }

    // A remote file name below the kept folder.
    bool urlFile(const QString& remoto, QByteArray& url) const
    {
        if (remoto.isEmpty() || !nomeAccettabile(remoto))
            return false;
        QStringList comp;
        bool abs = false;
        QString cartellaFile, nome = remoto;
        nome.replace(u'\\', u'/');
        const qsizetype barra = nome.lastIndexOf(u'/');
        if (barra >= 0) {
            cartellaFile = nome.left(barra + 1);
            nome = nome.mid(barra + 1);
        }
        if (nome.isEmpty() || nome == QLatin1String(".") || nome == QLatin1String(".."))
            return false;
        if (!nuovaCartella(cartellaFile, comp, abs))
            return false;
        url = urlCartella(comp, abs) + codifica(nome);
        return true;
    }
};

FtpClient::FtpClient() : d(std::make_unique<Impl>()) {}

FtpClient::~FtpClient()
{
    d->annulla = true;
    d->libera();
}

void FtpClient::imposta(const QString& host, quint16 porta, const QString& utente,
                        const QString& parola)
{
    if (d->occupato) {
        d->annulla = true;
        d->chiudiDopo = true;
    } else {
        d->libera();
    }
    d->host = host;
    d->porta = porta;
    d->utente = toCp1252(utente);
    d->parola = toCp1252(parola);
    d->impostato = true;
    d->cartella.clear();
    d->assoluta = false;
}

void FtpClient::chiudi()
{
    if (d->occupato) {
        d->annulla = true;
        d->chiudiDopo = true;
    } else {
        d->libera();
    }
    d->cartella.clear();
    d->assoluta = false;
}

bool FtpClient::libero() const { return !d->occupato; }

QString FtpClient::errore() const { return d->errore; }

QString FtpClient::cartella() const
{
    return (d->assoluta ? QStringLiteral("/") : QString()) + d->cartella.join(u'/');
}

bool FtpClient::cambiaCartella(const QString& arg)
{
    if (d->occupato)
        return false;
    QStringList comp;
    bool abs = false;
    if (!d->nuovaCartella(arg, comp, abs))
        return false;
    // Listing names only proves the folder is there and reachable.
    QByteArray scarto;
    const CURLcode rc = d->esegui(d->urlCartella(comp, abs), [&](CURL* h) {
        curl_easy_setopt(h, CURLOPT_DIRLISTONLY, 1L);
        curl_easy_setopt(h, CURLOPT_WRITEFUNCTION, &raccogli<LISTA_MAX>);
        curl_easy_setopt(h, CURLOPT_WRITEDATA, &scarto);
    });
    if (rc != CURLE_OK)
        return false;
    d->cartella = comp;
    d->assoluta = abs;
    return true;
}

bool FtpClient::elenca(QByteArray& lista)
{
    lista.clear();
    if (d->occupato)
        return false;
    QByteArray dati;
    const CURLcode rc = d->esegui(d->urlCartella(d->cartella, d->assoluta), [&](CURL* h) {
        curl_easy_setopt(h, CURLOPT_WRITEFUNCTION, &raccogli<LISTA_MAX>);
        curl_easy_setopt(h, CURLOPT_WRITEDATA, &dati);
    });
    if (rc != CURLE_OK)
        return false;
    // libcurl turns the listing's CR LF into LF here; callers split at CR LF.
    dati.replace("\r\n", "\n");
    dati.replace("\n", "\r\n");
    lista = dati;
    return true;
}

bool FtpClient::ricevi(const QString& locale, const QString& remoto)
{
    if (d->occupato)
        return false;
    QByteArray url;
    if (!d->urlFile(remoto, url)) {
        d->errore = QStringLiteral("Nome file FTP non valido");
        return false;
    }
    // The local file is replaced only by a complete download.
    QByteArray dati;
    const CURLcode rc = d->esegui(url, [&](CURL* h) {
        curl_easy_setopt(h, CURLOPT_WRITEFUNCTION, &raccogli<FILE_MAX>);
        curl_easy_setopt(h, CURLOPT_WRITEDATA, &dati);
    });
    if (rc != CURLE_OK)
        return false;
    QString motivo;
    if (!scriviFileIntero(locale, dati, &motivo)) {
        d->errore = QStringLiteral("Impossibile scrivere il file %1: %2").arg(locale, motivo);
        return false;
    }
    return true;
}

bool FtpClient::invia(const QString& locale, const QString& remoto)
{
    if (d->occupato)
        return false;
    QByteArray url;
    if (!d->urlFile(remoto, url))
        return false;
    QFile f(locale);
    if (!f.open(QIODevice::ReadOnly)) {
        d->errore = QStringLiteral("File %1 non leggibile").arg(locale);
        return false;
    }
    const CURLcode rc = d->esegui(url, [&](CURL* h) {
        curl_easy_setopt(h, CURLOPT_UPLOAD, 1L);
        curl_easy_setopt(h, CURLOPT_READFUNCTION, &leggiFile);
        curl_easy_setopt(h, CURLOPT_READDATA, &f);
        curl_easy_setopt(h, CURLOPT_INFILESIZE_LARGE, static_cast<curl_off_t>(f.size()));
    });
    return rc == CURLE_OK;
}

bool FtpClient::cancella(const QString& remoto)
{
    if (d->occupato)
        return false;
    // The name is checked like any other remote name; DELE runs after the
    // client has moved into the kept folder.
    QByteArray url;
    if (!d->urlFile(remoto, url) || remoto.contains(u'/') || remoto.contains(u'\\'))
        return false;
    const QByteArray comando = "DELE " + toCp1252(remoto);
    curl_slist* lista = curl_slist_append(nullptr, comando.constData());
    const CURLcode rc = d->esegui(d->urlCartella(d->cartella, d->assoluta), [&](CURL* h) {
        curl_easy_setopt(h, CURLOPT_NOBODY, 1L);
        curl_easy_setopt(h, CURLOPT_POSTQUOTE, lista);
    });
    curl_slist_free_all(lista);
    return rc == CURLE_OK;
}

// ---------------------------------------------------------------------------
// The procedures.

namespace {

FtpClient& client() { return ScaleLink::corrente().ftp(); }

void fallimentoFtp()
{
    Connessione.NumErrore = 1;
    Connessione.DescErrore = QStringLiteral("Impossibile connettersi");
}

} // namespace

QString TESTO_HOST_FTP(const QString& indirizzo)
{
    QString uscita, parte;
    auto converti = [&](const QString& p, bool& ok) {
        QString t = Trim(p);
        bool segno = t.startsWith(u'-') || t.startsWith(u'+');
        const QString cifre = segno ? t.mid(1) : t;
        ok = !cifre.isEmpty();
        for (const QChar c : cifre)
            if (c < u'0' || c > u'9')
                ok = false;
        if (!ok)
            return QString();
        bool convOk = false;
        const int v = t.toInt(&convOk);
        ok = convOk && v >= -32768 && v <= 32767;
        return ok ? QString::number(v) : QString();
    };
    for (const QChar c : indirizzo) {
        if (c == u'.') {
            bool ok = false;
            const QString n = converti(parte, ok);
            if (!ok)
                return {};
            uscita += n + u'.';
            parte.clear();
        } else {
            parte += c;
        }
    }
    if (!parte.isEmpty()) {
        bool ok = false;
        const QString n = converti(parte, ok);
        if (!ok)
            return {};
        uscita += n;
    }
    return uscita;
}

QString CARTELLA_FTP() { return client().cartella(); }

void APRE_FTP(const QString& indirizzo)
{
    if (indirizzo.isEmpty())
        return;
    QString testo = TESTO_HOST_FTP(indirizzo);
    if (testo.endsWith(u'.'))
        testo.chop(1);
    QString host;
    if (!IPV4_VALIDO(testo, &host))
        host.clear(); // the log-on then fails at the first command
    // A command still running here can only be one this call interrupted
    // from inside its wait: imposta() cancels it rather than wait for it.
    client().imposta(host, ScaleLink::corrente().portaFtp(), QStringLiteral("admin"),
                     LEGGI_INI(QStringLiteral("PASSWORD_FTP")));
    attendi(2000);
}

void CHIUDE_FTP()
{
    client().chiudi();
    attendi(2000);
}

bool VERIFICA_FTP_LIBERO() { return client().libero(); }

void CAMBIA_CARTELLA_FTP(const QString& cartella)
{
    Connessione.ListaFtp.clear();
    if (!client().libero())
        return;
    if (!client().cambiaCartella(cartella))
        fallimentoFtp();
}

void ELENCA_FILE_FTP()
{
    Connessione.ListaFtp.clear();
    if (!client().libero())
        return;
    QByteArray lista;
    if (!client().elenca(lista)) {
        fallimentoFtp();
        return;
    }
    Connessione.ListaFtp = fromCp1252(lista);
}

bool RICEVI_FILE_FTP(const QString& locale, const QString& remoto)
{
    Connessione.ListaFtp.clear();
    return client().libero() && client().ricevi(locale, remoto);
}

bool INVIA_FILE_FTP(const QString& locale, const QString& remoto)
{
    Connessione.ListaFtp.clear();
    QString motivo = QStringLiteral("client FTP occupato");
    if (client().libero()) {
        if (client().invia(locale, remoto))
            return true;
        motivo = client().errore();
    }
    SCRIVI_LOG_TX(QStringLiteral("ERRORE"), QStringLiteral("Invio FTP di %1 non riuscito: %2").arg(remoto, motivo));
    return false;
}

void CANCELLA_FILE_FTP(const QString& remoto)
{
    Connessione.ListaFtp.clear();
    if (client().libero())
        client().cancella(LCase(remoto));
}

} // namespace qz
