-- The tables of backend/schema.sql, on a new database or on one made by an earlier
-- release. aplicar.sh runs this file before the migrations (psql, with \ir).
--
-- A new database gets schema.sql as it stands. A database that already has the tables
-- gets schema.sql in a scratch schema (qx_tablas_nuevas) and then, from it, whatever its
-- own tables lack: tables, columns (with their type, default and NOT NULL), primary keys
-- (an older key is replaced), unique keys, foreign keys, checks and indexes. Nothing of
-- its rows is lost; the scratch schema is dropped at the end. So a database brought up
-- to date has the same tables as one installed afresh.

SELECT to_regclass('public.empresas') IS NOT NULL AS qx_tablas_existentes \gset
\if :qx_tablas_existentes
DROP SCHEMA IF EXISTS qx_tablas_nuevas CASCADE;
CREATE SCHEMA qx_tablas_nuevas;
SET search_path = qx_tablas_nuevas;
\ir ../schema.sql
RESET search_path;
\ir completar_tablas.sql
DROP SCHEMA qx_tablas_nuevas CASCADE;
\else
\ir ../schema.sql
\endif
