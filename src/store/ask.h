#pragma once
// The one seam for questions to the user. Windows and procedures never show
// a message box, file dialog or keypad directly: they ask domande(), which in
// the program shows the real dialogs and in tests answers from a script.
#include <QString>
#include <QStringList>

namespace qz {

struct FileRequest {
    bool save = false;
    QString fileName;      // proposed name (may hold a folder)
    QString initDir;
    QString title;
    QString filter = QStringLiteral("All (*.*)| *.*");
    int filterIndex = 1;
    QString defaultExt;
    bool mustExist = true;        // open
    bool overwritePrompt = true;  // save
    bool multiSelect = false;     // open: the answer is the folder and the names, NUL-separated
    bool readOnly = false;        // open: the read-only box starts ticked
    bool hideReadOnly = false;    // open: no read-only box
};

struct KeypadRequest {
    QString Testo;             // caption / prompt
    double Valore = 0;         // in: start value; out: the value typed
    double MaxValore = 0;
    int CifreDecimali = 0;
    bool FlgInseriscePassword = false;
    bool FlgCheckMax = false;
    int SCELTA = 0;            // out: 1 confirmed, 0 cancelled
};

class Domande {
public:
    virtual ~Domande() = default;
    // A message box with the given captions; the 1-based number of the
    // pressed button, 0 when closed. icona: 0 none, 1 warning, 2 info,
    // 3 error, 4 question.
    virtual int chiedi(const QString& testo, const QString& titolo, int icona,
                       int predefinito, const QStringList& pulsanti) = 0;
    // A standard message box (QMessageBox in the program, buttons in Italian):
    // pulsanti is a VbButtons value; returns a VbResult, 0 when closed.
    virtual int msgBox(const QString& testo, int pulsanti, const QString& titolo, int icona) = 0;
    // A file dialog; the chosen full path, or "" when cancelled.
    virtual QString file(const FileRequest& richiesta) = 0;
    // The numeric keypad; fills Valore and SCELTA.
    virtual void tastierino(KeypadRequest& richiesta) = 0;
};

// The installed answerer (never null: a default one answers 0 / "").
Domande& domande();
// Installs another answerer; the caller keeps ownership. nullptr restores the default.
void setDomande(Domande* d);

// VB-style MsgBox through domande().msgBox(): buttons 0 Ok, 1 Ok/Cancel,
// 2 Abort/Retry/Ignore, 3 Yes/No/Cancel, 4 Yes/No, 5 Retry/Cancel; plus
// vbDefaultButton2 or vbDefaultButton3 to make that button the one Enter
// presses (else the first). Returns the VB constant of the pressed button, 0 when closed.
// icona: 0 none, 1 warning (vbExclamation), 2 info, 3 error (vbCritical), 4 question.
enum VbResult { vbOK = 1, vbCancel = 2, vbAbort = 3, vbRetry = 4, vbIgnore = 5, vbYes = 6, vbNo = 7 };
enum VbButtons { vbOKOnly = 0, vbOKCancel = 1, vbAbortRetryIgnore = 2, vbYesNoCancel = 3, vbYesNo = 4, vbRetryCancel = 5 };
enum VbDefaultButton { vbDefaultButton1 = 0, vbDefaultButton2 = 256, vbDefaultButton3 = 512 };
constexpr int operator|(VbButtons b, VbDefaultButton d) { return int(b) | int(d); }
int MsgBox(const QString& testo, int pulsanti = vbOKOnly, const QString& titolo = QStringLiteral("QZ"), int icona = 0);

} // namespace qz
