#pragma once
// A real FTP server for the tests: pyftpdlib started as a child process with
// the user "admin", the given password and a writable root in a temporary
// folder, on a free port of 127.0.0.1 or 127.0.0.2. The constructor does not
// start it; avvia() waits until it accepts connections; the destructor stops it.
#include <QByteArray>
#include <QProcess>
#include <QString>
#include <QTemporaryDir>

namespace qztest {

class FtpServer {
public:
    explicit FtpServer(const QString& host = QStringLiteral("127.0.0.2"),
                       const QString& password = QStringLiteral("Pw-ftp.7"));
    ~FtpServer();
    FtpServer(const FtpServer&) = delete;
    FtpServer& operator=(const FtpServer&) = delete;

    // False (with errore()) when Python, pyftpdlib or the port fails.
    bool avvia();
    void ferma();

    QString host() const { return host_; }
    quint16 porta() const { return porta_; }
    QString password() const { return password_; }
    QString radice() const { return root_.path(); }
    QString errore() const { return errore_; }

    // Files under the server's root ("THMT/ANI001.BIN").
    QString percorso(const QString& relativo) const { return root_.path() + "/" + relativo; }
    QByteArray leggi(const QString& relativo) const;
    void scrivi(const QString& relativo, const QByteArray& byte) const;
    bool esiste(const QString& relativo) const;

    // Points the installed link's FTP port here and stores the password in
    // the settings key PASSWORD_FTP (a program folder must be set).
    void configuraLink() const;

private:
    QString host_;
    QString password_;
    quint16 porta_ = 0;
    QTemporaryDir root_;
    QTemporaryDir script_;
    QProcess proc_;
    QString errore_;
};

} // namespace qztest
