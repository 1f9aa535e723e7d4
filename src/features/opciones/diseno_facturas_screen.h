#pragma once
// "/opciones/diseno": the company's document colour. A palette of 16 presets, the chosen
// colour in a bar with its stored form (#RRGGBB), and beside them a sample invoice drawn
// by the document PDF itself in that colour, shown page under page (QtPdf). Each change
// of colour discards the sample and draws it again; "Guardar" writes the colour to the
// company's config row and then to the session's settings, so every document printed
// afterwards on this device uses it.

#include "core/platform/esperar_salvo_corte.h"
#include "sesion/contexto_app.h"
#include "shared/models/documento.h"

#include <QByteArray>
#include <QColor>
#include <QCoro/QCoroTask>
#include <QWidget>

#include <array>
#include <optional>
#include <string>

class QLabel;
class QPushButton;
class QStackedWidget;

namespace qx {

class IndicadorCircular;
class MuestraColor;

class DisenoFacturasScreen : public QWidget {
    Q_OBJECT
public:
    explicit DisenoFacturasScreen(ContextoApp &app, QWidget *parent = nullptr);

    static const std::array<QRgb, 16> &paleta();
    static QColor colorPorDefecto();
    // "#1A916E", "1a916e", "FF1A916E" → the colour (opaque, low 24 bits); empty or
    // unreadable text → the default.
    static QColor fromHex(const std::optional<std::string> &texto);
    // "#" and six upper-case hex digits of the colour's red, green and blue.
    static std::string toHex(const QColor &color);
    // The sample invoice of the preview.
    static Documento documentoMuestra();

    QColor colorActual() const { return color_; }
    void elegirColor(const QColor &color);
    bool guardando() const { return guardando_; }
    // The preview: how many samples were produced, the bytes of the one shown (empty while
    // it is produced or when it failed) and the failure's text.
    int muestrasGeneradas() const { return generadas_; }
    bool generando() const { return generando_; }
    const QByteArray &pdfActual() const { return pdf_; }
    QString errorPreview() const;
    // The pages of the sample shown.
    int paginasPreview() const;

    // Controls by object name: "botonGuardar", swatches "muestra_<n>" (1 to 16),
    // "barraColor", "vistaPdf", "cargandoPreview", "errorPreview".
    template <typename T> T *control(const QString &nombre) const { return findChild<T *>(nombre); }

    QCoro::Task<void> guardar();

private:
    QWidget *construirPanel();
    QWidget *construirPreview();
    void refrescarColor();
    void marcarGuardando(bool si);
    QCoro::Task<void> generarPreview(int ronda);

    ContextoApp &app_;
    QColor color_;
    bool guardando_ = false;
    int ronda_ = 0;
    int generadas_ = 0;
    bool generando_ = false;
    QByteArray pdf_;
    // Ends the pause before a sample with the screen: a preview still waiting for its turn
    // when the screen goes ends without touching it.
    CorteEspera finPreview_;

    QPushButton *guardar_ = nullptr;
    IndicadorCircular *anilloGuardar_ = nullptr;
    std::array<MuestraColor *, 16> muestras_{};
    QLabel *barra_ = nullptr;
    QStackedWidget *vista_ = nullptr;
    QLabel *error_ = nullptr;
    QWidget *pdfView_ = nullptr;
};

}  // namespace qx
