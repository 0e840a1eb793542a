#pragma once
// Loopback clients and waiting helpers for the virtual scale's tests.
#include <QByteArray>
#include <QHostAddress>
#include <QTcpSocket>
#include <functional>

namespace simbaltest {

// The address a test scale listens on (QZ reserves 127.0.0.1 for offline).
QHostAddress indirizzoProva();

// Runs the event loop until the condition holds; false when it never does
// (the deadline only stops a broken test from hanging).
bool attendi(const std::function<bool()>& condizione);

// A port nobody listens on at the test address right now.
quint16 portaLibera();

// A client of the virtual scale, as QZ's link would be.
class Cliente {
public:
    explicit Cliente(quint16 porta);
    // Waits for the connection to settle; true when connected.
    bool connesso();
    // Waits until the server closed the connection or refused it.
    bool chiuso();
    void invia(const QByteArray& dati);
    // Waits for n answers in all since the start; true when exactly n
    // "OK" CR LF arrived.
    bool risposte(int n);
    QTcpSocket socket;
    QByteArray ricevuto;
};

} // namespace simbaltest

#include <QDateTime>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStringList>
#include <gtest/gtest.h>

#include "fmain.h"
#include "support/testsupport.h"

namespace simbaltest {

// A shown window in a temporary program folder, with a clock the test moves.
class FinestraTest : public ::testing::Test {
protected:
    FinestraTest();
    // Types the test address and a free port, presses "AVVIA".
    void avvia();
    void clicca(QWidget* pulsante);
    // The lines of a log file in the program folder, without CR LF.
    QStringList righe(const QString& nomeFile) const;

    qztest::ProgramFolder cartella;
    QDateTime ora{QDate(2025, 12, 16), QTime(17, 45, 2)};
    simbal::FMAIN finestra;
    quint16 porta = 0;
};

} // namespace simbaltest
