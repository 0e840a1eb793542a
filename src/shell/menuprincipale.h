#pragma once
// The main window: child windows in an MDI area, the menus, the toolbar and
// the info bar. It owns the scale link's socket and FTP client for the run.
#include <QHash>
#include <QIcon>
#include <QMainWindow>
#include <QPointer>
#include <cstdint>
#include <functional>

#include "finestre.h"

class QAction;
class QMdiArea;
class QMdiSubWindow;
class QMenu;
class QToolBar;

namespace qz {

class InfoBar;

// The program's icon (the main window's and every dialog's).
QIcon iconaProgramma();

class MENUPRINCIPALE : public QMainWindow, public OspiteFinestre {
    Q_OBJECT
public:
    // The open main window, or null.
    static MENUPRINCIPALE* istanza();

    explicit MENUPRINCIPALE(QWidget* parent = nullptr);
    ~MENUPRINCIPALE() override;

    // Draws the info bar and loads the current scale; true when a scale was loaded.
    bool ricaricaInfo(const QString& TDB, int16_t IDBanco, const QString& Top) override;

    // Shows a child window: the open one comes to the front, else a new one
    // is made. Null when the window is not known.
    QWidget* mostraFinestra(Finestra f) override;
    QWidget* finestraPrincipale() override { return this; }
    void registrazioniCambiate() override { aggiornaVoci(); }
    // The open instance of a child window, or null.
    QWidget* finestra(Finestra f) const;
    QMdiArea* area() const { return area_; }
    InfoBar* info() const { return info_; }
    QToolBar* toolbar() const { return toolbar_; }
    // The scale link, owned by the main window.
    QObject* collegamento() const { return collegamento_; }

    // The menu handlers (also run by the toolbar and the info bar).
    void trasmetti();          // "TRASMETTI ALLA BILANCIA", BINFO(3)
    void ricevi();             // "RICEVE DATI DALLA BILANCIA"
    void riceveTotali();       // "RICEVE TOTALI"
    void inviaLogo();          // "INVIA LOGO"
    void impostazioni();       // BINFO(4)
    void avviaSimbal();        // BINFO(5)
    void nuovoDatabase();      // BINFO(0)
    void cambioOperatore();    // BINFO(2)
    void mostraBanchi();       // BINFO(1)
    void menuDatabase(int indice);
    void menuPlu(int indice);
    void visualizzaTotali(int16_t tipo);

    // Asks each open editor that may hold an unsaved record whether it lets
    // it go, by its own close guard, the window left open; false at the
    // first that refuses (it has told the user why).
    bool editorLiberi() override;

    // Restart: the main window closes and, when it did, the restart window
    // shows the login again. False when a child window refused to close.
    bool riavvia();

protected:
    void closeEvent(QCloseEvent* e) override;
    bool eventFilter(QObject* o, QEvent* e) override;
    void changeEvent(QEvent* e) override;

private:
    void creaMenu();
    void creaToolbar();
    void aggiornaVoci();
    // Seeks a scale in BILANCE, loads its address into Connessione and opens
    // the modal with a request of that kind; nothing when the scale is
    // missing or the link is busy.
    void apriSuBilancia(Modale m, int16_t idBilancia, int16_t tipo);
    // Closes every child window; none when one has a job running (the user
    // is told, perche leading the message).
    bool chiudiFiglie(const QString& perche);
    // True when none of the windows has a job running; otherwise the user is
    // told which (perche leading the message).
    bool nessunLavoro(const QList<QMdiSubWindow*>& finestre, const QString& perche);
    void riempiFinestre();
    // With no child window shown, the focus goes back to the empty area.
    void fuocoSenzaFiglie();
    // Esc and Ctrl+F4 close the child window, as its close box does.
    void chiusuraDaTastiera(QMdiSubWindow* s);

    QMdiArea* area_ = nullptr;
    InfoBar* info_ = nullptr;
    QToolBar* toolbar_ = nullptr;
    QMenu* menuFinestre_ = nullptr;
    QObject* collegamento_ = nullptr;
    QHash<int, QPointer<QMdiSubWindow>> figlie_;
    QHash<int, QAction*> vociFinestre_;   // by Finestra, the menu items
    QList<QPair<QAction*, Modale>> vociModali_;
    QList<QAction*> vociMaster_;          // database menu and operators editor
    QMenu* menuDatabase_ = nullptr;
    bool master_ = false;                 // the operator who logged in
    bool riavvio_ = false;
    bool fuocoInSospeso_ = false;         // the last child closed while inactive
};

} // namespace qz
