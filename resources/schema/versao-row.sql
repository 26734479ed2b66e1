
INSERT INTO VERSAO (NumVers, Programa) VALUES ('0', 'Quarvel');
