#pragma once
// The scale editor: one scale of BILANCE at a time, its address, its
// receipt settings on five pages and its own picture. The counters editor
// opens a scale in it through SELEZIONA_BILANCIA.
#include <QImage>
#include <QWidget>
#include <array>
#include <cstdint>
#include <exception>
#include <memory>

#include "bilancia.h"

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QListWidgetItem;
class QPushButton;
class QStatusBar;
class QTimer;

namespace qz {

class ClsDigit2Txt;
class FuocoFinestra;

// The picture box of page "Pubblicita'": a background (the stored picture
// put there by a load) and a drawing over it (the picture just chosen).
class ImmagineBilancia : public QWidget {
    Q_OBJECT
public:
    explicit ImmagineBilancia(QWidget* parent = nullptr);
    void setSfondo(const QImage& img);
    void setDisegno(const QImage& img);
    void cancellaDisegno();
    void svuota();
    const QImage& sfondo() const { return sfondo_; }
    const QImage& disegno() const { return disegno_; }
signals:
    void clicked();
protected:
    void paintEvent(QPaintEvent* e) override;
    void mouseReleaseEvent(QMouseEvent* e) override;
    void keyPressEvent(QKeyEvent* e) override;
private:
    QImage sfondo_;
    QImage disegno_;
};

class FBIL : public QWidget {
    Q_OBJECT
public:
    // A job that yields is under way: the main window asks before it closes anything.
    Q_INVOKABLE bool lavoroInCorso() const { return occupata_; }
    explicit FBIL(QWidget* parent = nullptr);
    ~FBIL() override;

    // Opens scale CodiceRichiesto (0: the first free number) of counter
    // Banco (0 or less: the current counter) and shows its first page.
    void SELEZIONA_BILANCIA(int16_t CodiceRichiesto, int16_t Banco = -1);

    // Controls, by the numbers the window gives them (null when not made).
    QLabel* LBL(int i) const;
    QLineEdit* TXT(int i) const;
    QComboBox* BOX(int i) const;
    QCheckBox* CHK(int i) const;
    QPushButton* BT(int i) const;
    QLabel* LImmagine() const { return lImmagine_; }
    ImmagineBilancia* IMMAGINE() const { return immagine_; }
    QPushButton* ButtonDelImg() const { return buttonDelImg_; }
    QStatusBar* StatusBar1() const { return statusBar_; }
    // The list grid of "Lista", or null while it is not shown.
    QListWidget* LISTA() const { return lista_; }

    // Window state. pronta(): the first display after the loading ran.
    bool pronta() const { return pronta_; }
    int16_t PaginaCorrente() const { return paginaCorrente_; }
    int16_t TipoInvio() const { return tipoInvio_; }
    bool FlgCaricata() const { return flgCaricata_; }
    bool FlgNuova() const { return scheda_.FlgNuova; }
    bool FlgImmagine() const { return scheda_.FlgImmagine; }
    int16_t NumeroScale() const { return numeroScale_; }
    // The working record as the window holds it.
    const SchedaBilancia& scheda() const { return scheda_; }

    // The window's procedures (run by its buttons and keys).
    void SHOW_BILANCIA();
    void AZZERA_BILANCIA();
    void RIEMPI_MASCHERA();
    // False (after an error box) when a number does not fit its field;
    // with avvisa false such a field keeps its value and the rest is read.
    bool LEGGI_MASCHERA(bool avvisa = true);
    void AGGIORNA_ANTEPRIMA();
    void CONTA_BILANCE();

protected:
    void closeEvent(QCloseEvent* e) override;
    bool eventFilter(QObject* o, QEvent* e) override;

private:
    // fbil.cpp: loading, display, the transfers between controls and record.
    void primoGiro();
    void pubblica();
    void erroreDb(const std::exception& e);

    // fbil_controlli.cpp: the controls and which of them show.
    void CREA_CONTROLLI();
    void NASCONDI_CONTROLLI();

    // fbil_comandi.cpp: the buttons, the list, the number and the picture.
    void premuto(int n);
    void pagina(int16_t p);
    bool sequenzaSalva();
    void salva();
    void testConnessione();
    void annulla();
    void elimina();
    void lista();
    void listaClick(QListWidgetItem* riga);
    void trasmetti();
    void confermaCodice();
    // The scale just loaded shown on its first page (a new one announced).
    void mostraCaricata();
    void scegliImmagine();
    void cancellaImmagine();
    // True while the number box shows the scale last confirmed; otherwise
    // "Numero bilancia non inserito!" and false.
    bool numeroConfermato();
    void chiudi();

    // fbil_tastiera.cpp: the keys and the moves between boxes.
    bool tastoTesto(int n, QKeyEvent* k);
    // Focus to text box n, or to one of the moves' own targets.
    void muovi(int bersaglio);
    // The box a page's keyboard flow starts from; -1 on a page without one.
    static int primoDellaPagina(int16_t pagina);
    ClsDigit2Txt* cifre(int n) const;

    std::array<QLabel*, 112> lbl_{};
    std::array<QLineEdit*, 52> txt_{};
    std::array<int, 52> limite_{};   // characters a key may fill a box to, 0: no limit
    std::array<QComboBox*, 36> box_{};
    std::array<QCheckBox*, 56> chk_{};
    std::array<QPushButton*, 12> bt_{};
    QLabel* lImmagine_ = nullptr;
    ImmagineBilancia* immagine_ = nullptr;
    QPushButton* buttonDelImg_ = nullptr;
    QStatusBar* statusBar_ = nullptr;
    QListWidget* lista_ = nullptr;
    QTimer* timer1_ = nullptr;
    std::array<std::unique_ptr<ClsDigit2Txt>, 4> cifre_;
    std::unique_ptr<FuocoFinestra> fuoco_;

    SchedaBilancia scheda_;
    int16_t paginaCorrente_ = 1;
    int16_t tipoInvio_ = 0;
    bool flgCaricata_ = false;
    int16_t numeroScale_ = 0;
    int16_t idConfermato_ = 0; // the scale loaded (new or stored) while flgCaricata_
    bool occupata_ = false;   // a command that yields is under way
    bool pronta_ = false;
};

// Shows the scale editor in the main window (the open one when it is already
// open) and opens the scale in it, as FBIL::SELEZIONA_BILANCIA does. Without
// a main window the editor opens as a window of its own. Returns the editor.
FBIL* SELEZIONA_BILANCIA(int16_t CodiceRichiesto, int16_t Banco = -1);

} // namespace qz
