/*
 * Puts the program's questions to the user in modal dialogs and hands each answer back as the
 * caller expects it. Custom captions and file requests are passed straight on, while a standard
 * button set is mapped to a QMessageBox and its answer back to a VB-style code. The keypad takes
 * its input from the request and writes its result there too. Nothing is kept between calls.
 */
#include "qtdomande.h"

#include <QApplication>
#include <QGuiApplication>
#include <QMessageBox>
#include <algorithm>

#include "f_panello.h"
#include "frmmsgbox.h"
#include "qtfiledialog.h"

namespace qz {

int QtDomande::chiedi(const QString& testo, const QString& titolo, int icona, int predefinito,
                      const QStringList& pulsanti)
{
    return frmMsgBox::MsgCstm(testo, titolo, icona, predefinito, false, pulsanti);
}

int QtDomande::msgBox(const QString& testo, int pulsanti, const QString& titolo, int icona)
{
    using B = QMessageBox::StandardButton;
    // Pairs each button with the code to return, in the order the default index counts; the style
    // may show them in another order.
    QList<std::pair<B, int>> set;
    switch (pulsanti & 0xFF) {
    case vbOKCancel: set = {{B::Ok, vbOK}, {B::Cancel, vbCancel}}; break;
    case vbAbortRetryIgnore: set = {{B::Abort, vbAbort}, {B::Retry, vbRetry}, {B::Ignore, vbIgnore}}; break;
    case vbYesNoCancel: set = {{B::Yes, vbYes}, {B::No, vbNo}, {B::Cancel, vbCancel}}; break;
    case vbYesNo: set = {{B::Yes, vbYes}, {B::No, vbNo}}; break;
    case vbRetryCancel: set = {{B::Retry, vbRetry}, {B::Cancel, vbCancel}}; break;
    default: set = {{B::Ok, vbOK}}; break;
    }
    QMessageBox::Icon ic = QMessageBox::NoIcon;
    switch (icona) {
    case 1: ic = QMessageBox::Warning; break;
    case 2: ic = QMessageBox::Information; break;
    case 3: ic = QMessageBox::Critical; break;
    case 4: ic = QMessageBox::Question; break;
    default: break;
    }
    QMessageBox box(ic, titolo.isEmpty() ? QGuiApplication::applicationDisplayName() : titolo,
                    testo, QMessageBox::NoButton, QApplication::activeWindow());
    for (const auto& [b, r] : set)
        box.addButton(b);
    // The first button, unless the caller names another.
    const int predefinito = std::min<int>((pulsanti >> 8) & 3, static_cast<int>(set.size()) - 1);
    // Bits 8 and 9 hold the index: 256 + vbYesNo gives 1, so No; 512 + vbOKCancel gives 2, cut to
    // 1, so Cancel.
    box.setDefaultButton(set.at(predefinito).first);
    box.exec();
    QAbstractButton* premuto = box.clickedButton();
    if (!premuto)
        return 0;
    const B b = box.standardButton(premuto);
    for (const auto& [sb, r] : set) {
        if (sb == b)
            return r;
    }
    return 0;
}

QString QtDomande::file(const FileRequest& r) { return mostraDialogoFile(r); }

// The fields must be filled before exec, which blocks until the keypad closes; Valore is copied
// back whatever SCELTA holds.
void QtDomande::tastierino(KeypadRequest& r)
{
    F_PANELLO p;
    p.Testo = r.Testo;
    p.Valore = r.Valore;
    p.MaxValore = r.MaxValore;
    p.CifreDecimali = static_cast<int16_t>(r.CifreDecimali);
    p.FlgInseriscePassword = r.FlgInseriscePassword;
    p.FlgCheckMax = r.FlgCheckMax;
    p.exec();
    r.Valore = p.Valore;
    r.SCELTA = p.SCELTA;
}

} // namespace qz
