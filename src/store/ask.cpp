/*
 * Keeps one process-wide pointer to the current answerer, which starts at and falls back to a
 * built-in object that answers 0 or an empty name, so callers can use domande() without a null
 * check.
 */
#include "ask.h"

namespace qz {

namespace {
class NessunaRisposta : public Domande {
public:
    int chiedi(const QString&, const QString&, int, int, const QStringList&) override { return 0; }
    int msgBox(const QString&, int, const QString&, int) override { return 0; }
    QString file(const FileRequest&) override { return {}; }
    void tastierino(KeypadRequest& r) override { r.SCELTA = 0; }
};
NessunaRisposta nessuna;
Domande* attuale = &nessuna;
} // namespace

Domande& domande() { return *attuale; }
void setDomande(Domande* d) { attuale = d ? d : &nessuna; }

int MsgBox(const QString& testo, int pulsanti, const QString& titolo, int icona)
{
    return domande().msgBox(testo, pulsanti, titolo, icona);
}

} // namespace qz
