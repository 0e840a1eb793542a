#pragma once
// A horizontal progress bar with a centred percentage, drawn into two boxes
// that the showing window owns: a background box and a fill box lying inside
// it at its top-left corner. The class keeps only the maximum and the value;
// the window passes its boxes to every call.
#include <QObject>
#include <QPointer>
#include <QString>
#include <QVariant>
#include <QWidget>

class CProgBar : public QObject {
    Q_OBJECT
public:
    explicit CProgBar(QObject* parent = nullptr);
    ~CProgBar() override;

    // Redraws the bar from Value and Max. Max 0 (or a percentage beyond 16
    // bits) leaves the bar as it was.
    void Aggiorna(QWidget* picPB, QWidget* picSlide);
    // Prepares both boxes, sets Value 0 and Max, shows the bar.
    void InitProgBar(QWidget* picPB, QWidget* picSlide, const QVariant& vNewValue);
    // Hides the bar (the fill box with it).
    void ClosePB(QWidget* picPB);

    double Max() const { return max_; }
    void setMax(const QVariant& v);
    double Value() const { return value_; }
    void setValue(const QVariant& v);

    // What the last Aggiorna drew: the percentage text ("" when cleared),
    // its position and the fill width, in the background box's pixels.
    QString testo() const { return testo_; }
    QPoint posizioneTesto() const { return pos_; }
    int larghezzaRiempimento() const { return fill_; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void attach(QWidget* picPB, QWidget* picSlide);
    static double toDouble(const QVariant& v);

    double max_ = 0;
    double value_ = 0;
    QString testo_;
    QPoint pos_;
    int fill_ = 0;
    QPointer<QWidget> pb_;
    QPointer<QWidget> slide_;
};
