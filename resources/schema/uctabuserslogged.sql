
CREATE TABLE UCTabUsersLogged (
  UCIdLogon CHAR(38),
  UCIdUser INTEGER,
  UCApplicationId VARCHAR(50),
  UCMachineName VARCHAR(50),
  UCData VARCHAR(14)
);
