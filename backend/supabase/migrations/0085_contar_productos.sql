-- The catalogue's heading counts the company's products where they are stored, with the
-- same contract as the embedded engine's (sqlite_rpc_catalogo.cpp):
--
--   contar_productos(p_empresa_id)
--       how many active products the company has (any type). Answers {"cantidad": n}.
--
-- Errors as the other procedures: 23502 for a missing company, 42501 for another
-- company's. Safe to run again.

CREATE OR REPLACE FUNCTION public.contar_productos(p_empresa_id uuid DEFAULT NULL)
RETURNS jsonb
LANGUAGE plpgsql
STABLE
SECURITY DEFINER
SET search_path = ''
AS $$
DECLARE
  v_cantidad bigint;
BEGIN
  PERFORM public._qx_empresa_permitida(p_empresa_id);
  SELECT count(*) INTO v_cantidad FROM public.productos x
   WHERE x.empresa_id = p_empresa_id AND x.activo IS TRUE;
  RETURN jsonb_build_object('cantidad', v_cantidad);
END
$$;

REVOKE ALL ON FUNCTION public.contar_productos(uuid) FROM PUBLIC, anon;
GRANT EXECUTE ON FUNCTION public.contar_productos(uuid) TO authenticated, service_role;
