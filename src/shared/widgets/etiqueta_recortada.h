#pragma once
// A one-line label that cuts its text with "…" at the end when it does not fit its width,
// and shows it whole again when it does. The whole text is its tooltip and its
// "textoCompleto" property (what tests read). It takes whatever width its layout gives
// it: its text never widens the row it sits in.

#include <QLabel>
#include <QString>

namespace qx {

class EtiquetaRecortada : public QLabel {
    Q_OBJECT
public:
    explicit EtiquetaRecortada(const QString &texto = {}, QWidget *padre = nullptr);

    void setTextoCompleto(const QString &texto);
    QString textoCompleto() const { return completo_; }

protected:
    void resizeEvent(QResizeEvent *e) override;
    // A new font (set, or given by a style sheet) cuts the text again to its width.
    void changeEvent(QEvent *e) override;

private:
    bool colocada() const;
    void recortar();

    QString completo_;
};

}  // namespace qx
