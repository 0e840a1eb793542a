#pragma once
// The logo sender: a picture brought to the logo width (530 pixels),
// optionally stretched and reduced to black and white, goes to a scale as
// one header message and one message per pixel row over a socket of the
// window's own; each next message leaves when any answer to the previous
// one arrives. No answer within 5 s, or a dropped connection, ends the send
// as not completed. "Test Connessione" sends one blank and waits for any reply.
#include <QByteArray>
#include <QDialog>
#include <QImage>
#include <QList>
#include <QTcpSocket>
#include <array>

#include "cprogbar.h"

class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QTimer;

namespace qz {

class FrmTXLogo : public QDialog {
    Q_OBJECT
public:
    static constexpr int LarghezzaLogo = 530;
    // Header, at most 1999 rows and the empty entry that ends a send.
    static constexpr int MaxRighe = 1999;
    // A message (or the connection) not answered within this ends the send.
    static constexpr int AttesaRispostaMs = 5000;

    explicit FrmTXLogo(QWidget* proprietario = nullptr);
    ~FrmTXLogo() override;

    // Shows a new window modally over `proprietario`; returns when it closes.
    static void apri(QWidget* proprietario);

    // The messages for a logo as the window shows it (530 pixels wide): the
    // 19-byte header, then one 80-byte message per row.
    static QList<QByteArray> messaggiLogo(const QImage& logo);
    // Every pixel to exactly black or white, whichever is nearer.
    static QImage biancoNero(const QImage& figura);

    QLineEdit* TXT_IP() const { return txtIp_; }
    QLineEdit* TXT_PORT() const { return txtPort_; }
    QPushButton* CmdTest() const { return cmdTest_; }
    QPushButton* CmdTX() const { return cmdTx_; }
    QPushButton* CmdEsci() const { return cmdEsci_; }
    QPushButton* CmdStop() const { return cmdStop_; }
    QCheckBox* CHK(int i) const { return chk_.at(static_cast<size_t>(i)); }
    QLabel* LASTERR() const { return lastErr_; }
    QLabel* MESS() const { return mess_; }
    QLabel* LOG() const { return log_; }
    QWidget* Pannello() const { return pannello_; }
    QLabel* BMP() const { return bmp_; }
    // The logo as it will be sent (530 wide; null before a choice).
    QImage logo() const { return logo_; }
    // The messages of the send under way (empty when none).
    QList<QByteArray> lista() const { return lista_; }
    bool invioInCorso() const { return !lista_.isEmpty(); }
    bool testInCorso() const { return flgTest_; }

    // A click on the logo frame or the logo: choose a picture.
    void scegliImmagine();
    void invia();   // CmdTX
    void test();    // CmdTest
    void ferma();   // CmdStop

protected:
    bool eventFilter(QObject* o, QEvent* e) override;

private:
    void tickTx();
    void tickTest();
    void datiArrivati();
    void inviaUno();
    void fineInvio();
    // The send ends before its last message: the user is told why.
    void invioFallito(const QString& motivo);
    bool preparaSocket();
    void mostraLogo(const QImage& figura);

    QLineEdit* txtIp_ = nullptr;
    QLineEdit* txtPort_ = nullptr;
    QPushButton* cmdTest_ = nullptr;
    QPushButton* cmdTx_ = nullptr;
    QPushButton* cmdEsci_ = nullptr;
    QPushButton* cmdStop_ = nullptr;
    std::array<QCheckBox*, 2> chk_{};
    QLabel* cornice_ = nullptr;
    QLabel* bmp_ = nullptr;
    QLabel* lastErr_ = nullptr;
    QLabel* mess_ = nullptr;
    QLabel* log_ = nullptr;
    QWidget* pannello_ = nullptr;
    QWidget* picSfondo_ = nullptr;
    QWidget* picProgBar_ = nullptr;
    QTcpSocket bil_;
    QTimer* timerTx_ = nullptr;
    QTimer* timerTest_ = nullptr;
    QTimer* timerRisposta_ = nullptr;
    CProgBar barra_;

    QImage logo_;
    QList<QByteArray> lista_;
    int posizione_ = -1;
    int generazione_ = 0;
    bool flgTest_ = false;
    bool flgStop_ = false;
    bool flgInviato_ = false;
    bool flgRisposta_ = false;
    QByteArray ultimoInviato_;
    QByteArray ultimaRisposta_;
};

} // namespace qz
