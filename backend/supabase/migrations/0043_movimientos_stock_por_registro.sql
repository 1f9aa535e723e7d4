-- The stock change of one record, made once, with the same contract as the embedded
-- engine's (sqlite_rpc_stock.cpp):
--   mover_stock(p_empresa_id, p_producto_id, p_cantidad, p_restaurar, p_stock_nuevo,
--               p_referencia)
--       as before (0005_verifactu_stock.sql), and with p_referencia (the id of the
--       record that moves the stock: a rectifying ticket, an invoice) the movement row
--       keeps it, and a product that already has a movement of that record is left as
--       it is and that movement answered: a repeated step never moves the stock twice.
-- Safe to run again.

DROP FUNCTION IF EXISTS public.mover_stock(uuid, uuid, double precision, boolean, double precision);
CREATE OR REPLACE FUNCTION public.mover_stock(
  p_empresa_id uuid DEFAULT NULL, p_producto_id uuid DEFAULT NULL,
  p_cantidad double precision DEFAULT NULL, p_restaurar boolean DEFAULT false,
  p_stock_nuevo double precision DEFAULT NULL, p_referencia text DEFAULT NULL)
RETURNS TABLE (stock_antes double precision, stock_despues double precision)
LANGUAGE plpgsql
VOLATILE
SECURITY DEFINER
SET search_path = ''
AS $$
DECLARE
  v_antes double precision;
  v_control boolean;
  v_despues double precision;
  v_cantidad double precision := p_cantidad;
  v_tipo text;
BEGIN
  PERFORM public._qx_empresa_permitida(p_empresa_id);
  IF p_cantidad IS NULL AND p_stock_nuevo IS NULL THEN
    RAISE EXCEPTION 'Falta el parámetro p_cantidad' USING ERRCODE = '23502';
  END IF;
  SELECT coalesce(p.stock_actual, 0), p.control_stock INTO v_antes, v_control
    FROM public.productos p
   WHERE p.id = p_producto_id AND p.empresa_id = p_empresa_id
     FOR UPDATE;
  IF NOT FOUND OR (p_stock_nuevo IS NULL AND v_control IS DISTINCT FROM true) THEN
    RETURN;
  END IF;
  -- Under the product's lock: of two calls for one record, the second sees the first's row.
  IF p_referencia IS NOT NULL THEN
    RETURN QUERY SELECT m.stock_antes, m.stock_despues FROM public.stock_movimientos m
                  WHERE m.empresa_id = p_empresa_id AND m.producto_id = p_producto_id
                    AND m.referencia = p_referencia
                  LIMIT 1;
    IF FOUND THEN
      RETURN;
    END IF;
  END IF;
  IF p_stock_nuevo IS NOT NULL THEN
    v_despues := p_stock_nuevo;
    v_cantidad := p_stock_nuevo - v_antes;
    v_tipo := 'reposicion';
  ELSIF coalesce(p_restaurar, false) THEN
    v_despues := v_antes + p_cantidad;
  ELSE
    v_despues := greatest(v_antes - p_cantidad, 0);
  END IF;
  UPDATE public.productos SET stock_actual = v_despues
   WHERE id = p_producto_id AND empresa_id = p_empresa_id;
  INSERT INTO public.stock_movimientos (empresa_id, producto_id, tipo, cantidad, stock_antes,
                                        stock_despues, referencia)
  VALUES (p_empresa_id, p_producto_id,
          coalesce(v_tipo, CASE WHEN coalesce(p_restaurar, false) THEN 'rectificativa' ELSE 'venta' END),
          v_cantidad, v_antes, v_despues, p_referencia);
  stock_antes := v_antes;
  stock_despues := v_despues;
  RETURN NEXT;
END
$$;

REVOKE ALL ON FUNCTION public.mover_stock(uuid, uuid, double precision, boolean, double precision, text) FROM PUBLIC, anon;
GRANT EXECUTE ON FUNCTION public.mover_stock(uuid, uuid, double precision, boolean, double precision, text) TO authenticated, service_role;
