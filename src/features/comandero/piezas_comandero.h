#pragma once
// The two views of the waiter screen and the small pieces they share.

#include "features/comandero/comandero_screen.h"

#include <QColor>
#include <QFrame>
#include <QLabel>
#include <QProperty>
#include <QPushButton>

#include <functional>
#include <optional>
#include <string>

class QGridLayout;
class QLineEdit;
class QScrollArea;
class QVBoxLayout;
class QHBoxLayout;

namespace qx {

inline const QColor kAzulMesa = QColor::fromRgba(0xFF1565C0);
inline const QColor kNaranjaPedido = QColor::fromRgba(0xFFE07B00);
inline const QColor kAmbarAviso = QColor::fromRgba(0xFFD97706);

QString cssColor(const QColor &c);
// A notice in the plain bar, in `color` when given.
void avisoComandero(QWidget *contexto, const QString &mensaje, int ms,
                    std::optional<QColor> color = std::nullopt);

// The start view.
class PantallaInicioComandero : public QWidget {
    Q_OBJECT
public:
    explicit PantallaInicioComandero(ComanderoScreen &pantalla, QWidget *parent = nullptr);

private:
    void pintar();
    QFrame *bandaSinCamarero();
    QList<QPushButton *> botonesTaller(const QString &nombre, bool hay);
    QPushButton *botonGrande(const QString &nombre, const QString &glifo, const QString &titulo,
                             const QString &subtitulo, const QColor &color, bool activo,
                             std::function<void()> alTocar);

    ComanderoScreen &pantalla_;
    QWidget *cuerpo_ = nullptr;
    QPushButton *chip_ = nullptr;
    QPushButton *salir_ = nullptr;
    QPropertyNotifier subs_[3];
};

// The order entry.
class PantallaComanda : public QWidget {
    Q_OBJECT
public:
    explicit PantallaComanda(ComanderoScreen &pantalla, QWidget *parent = nullptr);

    // Fills the note field from the holder (after another table or order was loaded).
    void recargarNota();
    QCoro::Task<void> guardarComanda(bool enviar);
    QCoro::Task<void> imprimirTicket();
    QCoro::Task<void> cancelar();

private:
    void construirListas(QVBoxLayout *col);
    QHBoxLayout *construirNota();
    void suscribir();
    void pintarCabecera();
    void pintarLineas();
    void pintarFamilias();
    void pintarProductos();
    void pintarAcciones();
    void tocarProducto(const Producto &p);
    void editarLinea(std::size_t indice);
    void scrollFinal();
    QCoro::Task<void> enviarTicketA(std::string destinoId);
    void elegirImpresora(std::vector<ImpresoraPublicada> publicadas);

    ComanderoScreen &pantalla_;
    EstadoComandero &estado_;
    std::optional<std::string> familiaElegida_;
    QLabel *titulo_ = nullptr;
    QLabel *total_ = nullptr;
    QScrollArea *lineasArea_ = nullptr;
    QWidget *lineasCuerpo_ = nullptr;
    QWidget *familiasCuerpo_ = nullptr;
    QWidget *productosCuerpo_ = nullptr;
    QLineEdit *nota_ = nullptr;
    QHBoxLayout *acciones_ = nullptr;
    QPropertyNotifier subs_[5];
};

}  // namespace qx
