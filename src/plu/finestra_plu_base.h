#pragma once
// What the PLU area's grid and card windows share: the colours as the
// settings store them, the row of command buttons, the key-driven grid,
// the status bar and the refusal to close while a fill yields to events.
#include <QPalette>
#include <QString>
#include <QWidget>
#include <cstdint>
#include <span>
#include "colori_qt.h"

class QLabel;
class QPushButton;
class QRect;
class QStatusBar;
class QTableWidget;
class QTableWidgetItem;

namespace qz {

namespace db {
class Cursor;
class Error;
} // namespace db

namespace pluui {

// One command button: its text, its colour and where it stands on the row.
struct Bottone {
    const char* testo;
    int32_t colore;
    int x, w;
};
// Makes the buttons BT0.. of `def` on one row at `y`, `h` high, into `bt`.
void creaBottoni(QWidget* w, std::span<const Bottone> def, int y, int h, std::span<QPushButton*> bt);

// The grid "LISTA": no headers, no in-place editor, one cell at a time; its
// keys go to the window's event filter.
QTableWidget* creaGriglia(QWidget* w, const QRect& r);
// Paints the heading row and puts the current cell on the first data row.
void chiudiRiempimento(QTableWidget* t);
// The text of a cell; empty when it has no item.
QString testoCella(const QTableWidget* t, int r, int c);
// The item of a cell, made when it has none.
QTableWidgetItem* cellaScrivibile(QTableWidget* t, int r, int c);

// The keys with which the grid moves its current cell.
bool tastoDiMovimento(int key);
// Characters the text cells take: codes 32 to 176 of the Windows code page.
bool carattereTesto(QChar c);

// No rows now: counted afresh, since other windows add rows through
// statements of their own.
bool vuota(db::Cursor* c);
// The rows of the cursor's table; 0 (and the failure logged) when it cannot
// be read.
int contaRecord(db::Cursor* c);
// The box of a write that failed, its reason logged first.
void avvisaErrore(const db::Error& e);

} // namespace pluui

class FinestraPluBase : public QWidget {
    Q_OBJECT
public:
    // A job that yields is under way: the main window asks before it closes anything.
    Q_INVOKABLE bool lavoroInCorso() const { return occupato_; }
    ~FinestraPluBase() override;

    QStatusBar* StatusBar1() const { return statusBar_; }
    QString testoStato() const;

protected:
    explicit FinestraPluBase(QWidget* parent);
    // Adds "StatusBar1" with its one panel at `r`.
    void creaBarraStato(const QRect& r);

    void closeEvent(QCloseEvent* e) override;
    void resizeEvent(QResizeEvent* e) override;

    QStatusBar* statusBar_ = nullptr;
    QLabel* pannello_ = nullptr;
    // A list fill or a search is yielding to the window: commands and the
    // window's closing wait for it.
    bool occupato_ = false;
};

} // namespace qz
