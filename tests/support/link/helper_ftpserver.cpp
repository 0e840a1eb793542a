/*
 * Runs a Python FTP server as a child process and gives tests direct access to the files under its
 * root. avvia() looks for an interpreter that can import pyftpdlib, writes the script to a
 * temporary folder, starts it, reads the chosen port from its output and waits for the greeting.
 * The reading and writing helpers go to the disk and not through FTP, so they work whether or not
 * the server runs.
 */
#include "helper_ftpserver.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcessEnvironment>
#include <QTcpSocket>

#include "ini.h"
#include "link.h"

namespace qztest {

namespace {

// Host and root come as arguments, the password through the environment. Port 0 lets the system
// choose, and the PORT line tells avvia() the result; without the flush it could sit in the pipe's
// buffer and avvia() would time out. Logging goes to stderr, which keeps it out of that line.
const char* kScript = R"PY(
import logging, os, sys
from pyftpdlib.authorizers import DummyAuthorizer
from pyftpdlib.handlers import FTPHandler
from pyftpdlib.servers import FTPServer

logging.basicConfig(level=logging.WARNING)
host, root = sys.argv[1], sys.argv[2]
auth = DummyAuthorizer()
auth.add_user("admin", os.environ["QZ_TEST_FTP_PASSWORD"], root, perm="elradfmwMT")
handler = FTPHandler
handler.authorizer = auth
server = FTPServer((host, 0), handler)
print("PORT %d" % server.socket.getsockname()[1], flush=True)
server.serve_forever()
)PY";

// The system interpreter carries the packaged pyftpdlib; another python3
// on PATH may not.
QString interprete()
{
    // A candidate counts only if the import exits with code 0; one that is missing, fails or takes
    // over 20 s is passed over.
    for (const QString& p : {QStringLiteral("/usr/bin/python3"), QStringLiteral("python3")}) {
        QProcess prova;
        prova.start(p, {QStringLiteral("-c"), QStringLiteral("import pyftpdlib")});
        if (prova.waitForFinished(20000) && prova.exitStatus() == QProcess::NormalExit &&
            prova.exitCode() == 0)
            return p;
    }
    return {};
}

} // namespace

FtpServer::FtpServer(const QString& host, const QString& password) : host_(host), password_(password) {}

FtpServer::~FtpServer() { ferma(); }

bool FtpServer::avvia()
{
    const QString py = interprete();
    if (py.isEmpty()) {
        errore_ = QStringLiteral("python3 with pyftpdlib not found");
        return false;
    }
    const QString file = script_.path() + QStringLiteral("/ftpserver.py");
    QFile f(file);
    if (!f.open(QIODevice::WriteOnly) || f.write(kScript) < 0) {
        errore_ = QStringLiteral("cannot write the server script");
        return false;
    }
    f.close();

    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("QZ_TEST_FTP_PASSWORD"), password_);
    proc_.setProcessEnvironment(env);
    proc_.setProcessChannelMode(QProcess::SeparateChannels);
    proc_.start(py, {file, host_, root_.path()});
    if (!proc_.waitForStarted(20000)) {
        errore_ = QStringLiteral("the FTP server did not start");
        return false;
    }
    QByteArray uscita;
    // One read may bring only part of the line, so output is collected up to the newline: PORT
    // 40123 then yields 40123 from position 5 on. The wait also fails when the process dies early,
    // and its stderr then explains why.
    while (!uscita.contains('\n')) {
        if (!proc_.waitForReadyRead(20000)) {
            errore_ = QStringLiteral("the FTP server did not report its port: ") +
                      QString::fromLocal8Bit(proc_.readAllStandardError());
            ferma();
            return false;
        }
        uscita += proc_.readAllStandardOutput();
    }
    const QByteArray riga = uscita.left(uscita.indexOf('\n')).trimmed();
    if (!riga.startsWith("PORT ")) {
        errore_ = QStringLiteral("unexpected output: ") + QString::fromLatin1(riga);
        ferma();
        return false;
    }
    porta_ = static_cast<quint16>(riga.mid(5).toUInt());

    // Ready when it accepts a connection and greets.
    QTcpSocket s;
    s.connectToHost(host_, porta_);
    if (!s.waitForConnected(20000) || !s.waitForReadyRead(20000)) {
        errore_ = QStringLiteral("the FTP server does not accept connections");
        ferma();
        return false;
    }
    s.abort();
    return true;
}

void FtpServer::ferma()
{
    // Covers a server that was never started or has already ended. A running one gets 10 s to end
    // on the polite request before it is killed.
    if (proc_.state() == QProcess::NotRunning)
        return;
    proc_.terminate();
    if (!proc_.waitForFinished(10000)) {
        proc_.kill();
        proc_.waitForFinished(10000);
    }
}

// A missing file and an empty one both give an empty result; esiste() tells them apart.
QByteArray FtpServer::leggi(const QString& relativo) const
{
    QFile f(percorso(relativo));
    if (!f.open(QIODevice::ReadOnly))
        return {};
    return f.readAll();
}

void FtpServer::scrivi(const QString& relativo, const QByteArray& byte) const
{
    const QString p = percorso(relativo);
    QDir().mkpath(QFileInfo(p).path());
    QFile f(p);
    if (f.open(QIODevice::WriteOnly | QIODevice::Truncate))
        f.write(byte);
}

bool FtpServer::esiste(const QString& relativo) const { return QFileInfo(percorso(relativo)).isFile(); }

// Call it after avvia(), since porta_ is 0 until the server has reported its port.
void FtpServer::configuraLink() const
{
    qz::ScaleLink::corrente().setPortaFtp(porta_);
    qz::SCRIVI_INI(QStringLiteral("PASSWORD_FTP"), password_);
}

} // namespace qztest
