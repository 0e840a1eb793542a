#pragma once
// What the editors' window tests share: a real database (counter 1, scale
// 1) with the settings file, an answerer that also records titles, icons
// and the keypad's offer, and a watcher that closes the transmit window
// once its run is over.
#include <QApplication>
#include <QCoreApplication>
#include <QStringList>
#include <QTimer>
#include <functional>

#include "helper_archivio.h"

namespace sheetstest {

class Domande : public qztest::ScriptedDomande {
public:
    int msgBox(const QString& testo, int pulsanti, const QString& titolo, int icona) override;
    int chiedi(const QString& testo, const QString& titolo, int icona, int predefinito,
               const QStringList& pulsanti) override;
    void tastierino(qz::KeypadRequest& r) override;
    QStringList dettagli;          // "text|title|icon" of every box
    QList<qz::KeypadRequest> tastierini;
};

// The database, the settings (ATTUALEBIL=1, scale 1 offline), colours, the
// Italian limits of the editors.
struct Ambiente {
    Ambiente();
    qztest::ArchivioProva archivio;
    void scriviIni(const QByteArray& testo);
};

// What the transmit window saw when it opened.
struct Consegna {
    bool aperta = false;
    int tipo = -1;
    int selezione = -1;
    QString ip;
};

// Arms a one-shot watcher: when the transmit window shows, it records the
// request, waits for its run to end and closes it.
void sorvegliaFtx(Consegna& c);

} // namespace sheetstest
