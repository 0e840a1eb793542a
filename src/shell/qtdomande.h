#pragma once
// The program's answerer of the question seam: the real dialogs.
#include "ask.h"

namespace qz {

class QtDomande : public Domande {
public:
    // frmMsgBox with the caller's captions.
    int chiedi(const QString& testo, const QString& titolo, int icona, int predefinito,
               const QStringList& pulsanti) override;
    // QMessageBox with the standard buttons of a VbButtons value; the
    // captions come from the translation the start-up loads.
    int msgBox(const QString& testo, int pulsanti, const QString& titolo, int icona) override;
    // The store's file dialog.
    QString file(const FileRequest& richiesta) override;
    // F_PANELLO, modal; Valore and SCELTA are copied back.
    void tastierino(KeypadRequest& richiesta) override;
};

} // namespace qz
