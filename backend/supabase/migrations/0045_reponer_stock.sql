-- Restocking as one step of the database, with the same contract as the embedded
-- engine's (sqlite_rpc_stock.cpp):
--   reponer_stock(p_empresa_id, p_producto_id, p_cantidad)
--       raises the product's stock by p_cantidad (more than zero, else 22023) under the
--       row's lock and records the "reposicion" movement from the stock found to the
--       stock written; answers that pair, or no row when the product is not the
--       company's. A sale on another device meanwhile is never overwritten.
-- Errors as mover_stock: 23502 for a missing company, 42501 for another company's.
-- Safe to run again.

CREATE OR REPLACE FUNCTION public.reponer_stock(
  p_empresa_id uuid DEFAULT NULL, p_producto_id uuid DEFAULT NULL,
  p_cantidad double precision DEFAULT NULL)
RETURNS TABLE (stock_antes double precision, stock_despues double precision)
LANGUAGE plpgsql
VOLATILE
SECURITY DEFINER
SET search_path = ''
AS $$
DECLARE
  v_antes double precision;
  v_despues double precision;
BEGIN
  PERFORM public._qx_empresa_permitida(p_empresa_id);
  IF p_cantidad IS NULL OR NOT (p_cantidad > 0) THEN
    RAISE EXCEPTION 'La cantidad a reponer debe ser mayor que cero' USING ERRCODE = '22023';
  END IF;
  SELECT coalesce(p.stock_actual, 0) INTO v_antes
    FROM public.productos p
   WHERE p.id = p_producto_id AND p.empresa_id = p_empresa_id
     FOR UPDATE;
  IF NOT FOUND THEN
    RETURN;
  END IF;
  v_despues := v_antes + p_cantidad;
  UPDATE public.productos SET stock_actual = v_despues
   WHERE id = p_producto_id AND empresa_id = p_empresa_id;
  INSERT INTO public.stock_movimientos (empresa_id, producto_id, tipo, cantidad, stock_antes, stock_despues)
  VALUES (p_empresa_id, p_producto_id, 'reposicion', p_cantidad, v_antes, v_despues);
  stock_antes := v_antes;
  stock_despues := v_despues;
  RETURN NEXT;
END
$$;

REVOKE ALL ON FUNCTION public.reponer_stock(uuid, uuid, double precision) FROM PUBLIC, anon;
GRANT EXECUTE ON FUNCTION public.reponer_stock(uuid, uuid, double precision) TO authenticated, service_role;
