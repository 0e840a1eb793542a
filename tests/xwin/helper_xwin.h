#pragma once
// The windows as a user sees them on a real X display: a real database with
// an administrator logged in, real clicks and keys, and the checks of what
// is painted (place and size, controls inside and uncovered, captions that
// fit, background colours), with one screenshot per window.
#include <QColor>
#include <QImage>
#include <QList>
#include <QPoint>
#include <QRect>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>
#include <optional>

#include <gtest/gtest.h>

#include "testsupport.h"

class QAbstractButton;
class QAction;
class QLineEdit;
class QMdiSubWindow;
class QWidget;

namespace qz {
class MENUPRINCIPALE;
enum class Finestra;
}

namespace xwin {

// Whole-window place and size in twips, as the window's design gives them
// (15 twips a pixel). A width or height of 0: none given.
struct Twips {
    int sinistra = 0, alto = 0, larghezza = 0, altezza = 0;
};

// A control that must show a colour of its own, found by its caption.
struct ColoreControllo {
    QString testo;
    QColor colore;
};

// What one window must look like.
struct Attese {
    QString nome;                       // screenshot name
    QString chiave;                     // the window, key of the known faults (else nome)
    Twips cornice;                      // the whole window, frame and title included
    bool centrata = false;              // centred on the screen (place not checked)
    bool senzaLuogo = false;            // no place given either
    std::optional<bool> massimizza;     // has a maximise box (child windows)
    QColor sfondo;                      // the window's background; invalid: none given
    QList<ColoreControllo> colori;
    // Pairs of controls the design overlaps, by caption or object name.
    QList<QPair<QString, QString>> sovrapposti;
};

// The program folder, the database and the logged-in administrator, once per
// test program; the real answerer (message boxes, keypad, file dialogs).
class Ambiente {
public:
    // Prepares the program folder and the settings; opens the database when
    // apriDb is set (else the login window does it).
    explicit Ambiente(bool apriDb = true);
    ~Ambiente();
    qztest::ProgramFolder cartella;
    // Sets the address of scale 1 (the scale requests need one).
    void indirizzaBilancia();
private:
    struct Dati;
    std::unique_ptr<Dati> d_;
};

// Gives a top-level window the keyboard, as a window manager does.
void attiva(QWidget* top);
// Clicks and keys as the user gives them, through the X window; a click
// first activates its window.
void clic(QWidget* w, QPoint dove = QPoint(-1, -1));
// Clicks the box, selects what it holds and types testo over it.
void scrivi(QLineEdit* box, const QString& testo);
void tasto(QWidget* w, int chiave);
// Opens a menu of the menu bar with the mouse and clicks its item.
void clicMenu(qz::MENUPRINCIPALE* m, const char* voce);
// Clicks the toolbar button of that name.
void clicToolbar(qz::MENUPRINCIPALE* m, const char* pulsante);
// Waits until the widgets are painted on the X server.
void attendiDisegno(QWidget* w);
// Opens a child window with its toolbar button or its menu item and waits
// until it is painted; nullptr when it did not open.
QWidget* apriDaToolbar(qz::MENUPRINCIPALE* m, const char* pulsante, qz::Finestra f);
QWidget* apriDaMenu(qz::MENUPRINCIPALE* m, const char* voce, qz::Finestra f);
// Runs a step; the messages it shows (three at most) are noted and each
// answered with Enter (its default button: "Yes" for a question).
QStringList passo(const std::function<void()>& azione);

// The pixels of a widget as the X server shows them.
QImage cattura(QWidget* w);

// Runs azione (which may block in a modal window) and, once a new modal
// window shows, hands it to suModale; false when none showed up.
bool conModale(const std::function<void()>& azione, const std::function<void(QWidget*)>& suModale);
// The same for windows shown one after another: each new one goes to the
// next handler. Returns how many were handled.
int conModali(const std::function<void()>& azione, const QList<std::function<void(QWidget*)>>& suModali);

// The checks of one window: interno is the window's own area, cornice the
// whole window (the sub-window or the top-level window itself). Saves the
// screenshot. Failures of checks listed among the known faults are printed
// but do not fail.
void controlla(QWidget* interno, QWidget* cornice, const Attese& a);

// Hands the modal window that shows within ms milliseconds to suModale;
// false when none showed. The texts of a modal window.
bool rispondiModale(int ms, const std::function<void(QWidget*)>& suModale);
QString testoModale(QWidget* m);

// A failed check of a window outside controlla, under the same list of
// known faults.
void guasto(const QString& finestra, const char* verifica, const QString& errore);

// The first visible control of type T whose caption is testo.
QAbstractButton* pulsante(QWidget* dentro, const QString& testo);
QWidget* conTesto(QWidget* dentro, const QString& testo);

// The real main window over the test's database, filling the screen and
// active, for a whole suite; each case starts from an empty MDI area.
class Principale {
public:
    static void apri();
    static void chiudi();
    // Closes every child window and waits until they are gone.
    static void svuota();
    static inline Ambiente* ambiente = nullptr;
    static inline qz::MENUPRINCIPALE* principale = nullptr;
};

template <class Base = ::testing::Test>
class ConPrincipale : public Base, public Principale {
protected:
    static void SetUpTestSuite() { apri(); }
    static void TearDownTestSuite() { chiudi(); }
    void TearDown() override { svuota(); }
};

} // namespace xwin
