-- The home screen's low-stock banner reads how many products are short, and the first
-- names, where they are stored, with the same contract as the embedded engine's
-- (sqlite_rpc_catalogo.cpp):
--
--   productos_bajo_minimo(p_empresa_id)
--       the company's active stock-controlled products whose minimum is above zero and
--       whose stock is at or below it (any type). Answers {"cantidad": how many,
--       "nombres": the first three names in character-code order}.
--
-- Errors as the other procedures: 23502 for a missing company, 42501 for another
-- company's. Safe to run again.

CREATE INDEX IF NOT EXISTS productos_empresa_stock_idx ON public.productos (empresa_id, control_stock, activo);

CREATE OR REPLACE FUNCTION public.productos_bajo_minimo(p_empresa_id uuid DEFAULT NULL)
RETURNS jsonb
LANGUAGE plpgsql
STABLE
SECURITY DEFINER
SET search_path = ''
AS $$
DECLARE
  v_cantidad bigint;
  v_nombres jsonb;
BEGIN
  PERFORM public._qx_empresa_permitida(p_empresa_id);
  SELECT count(*) INTO v_cantidad FROM public.productos x
   WHERE x.empresa_id = p_empresa_id AND x.control_stock IS TRUE AND x.activo IS TRUE
     AND x.stock_minimo > 0 AND x.stock_actual <= x.stock_minimo;
  SELECT coalesce(jsonb_agg(t.nombre ORDER BY t.nombre COLLATE "C"), '[]'::jsonb) INTO v_nombres
    FROM (SELECT coalesce(x.nombre, '') AS nombre FROM public.productos x
           WHERE x.empresa_id = p_empresa_id AND x.control_stock IS TRUE AND x.activo IS TRUE
             AND x.stock_minimo > 0 AND x.stock_actual <= x.stock_minimo
           ORDER BY x.nombre COLLATE "C" NULLS FIRST
           LIMIT 3) t;
  RETURN jsonb_build_object('cantidad', v_cantidad, 'nombres', v_nombres);
END
$$;

REVOKE ALL ON FUNCTION public.productos_bajo_minimo(uuid) FROM PUBLIC, anon;
GRANT EXECUTE ON FUNCTION public.productos_bajo_minimo(uuid) TO authenticated, service_role;
