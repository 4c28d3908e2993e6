<?xml version="1.0" encoding="UTF-8"?>
<InteractiveObject>
  <Shapes>
    <Shape>
      <Point pos="-2 -1.5"/>
      <Point pos="2 -1.5"/>
      <Point pos="2 1.5"/>
      <Point pos="-2 1.5"/>
    </Shape>
  </Shapes>
  <Sprites>
    <Sprite filename="/Sprites/fan_vacuum.sprite" pos="0 0" angle="0" gridSize="4 3"/>
    <Sprite filename="/Sprites/fan_vacuum_gear.sprite" pos="0 0" angle="0" gridSize="2 2"/>
  </Sprites>
  <DefaultProperties>
    <Property name="Type" value="fan"/>
    <Property name="FluidsCollide" value="1"/>
    <Property name="FanType" value="vacuum"/>
    <Property name="Gears" value="1"/>
    <Property name="VacuumForce" value="40"/>
    <Property name="VacuumMaxD" value="10"/>
    <Property name="VacuumBaseAngle" value="-90"/>
    <Property name="VacuumOn" value="0"/>
  </DefaultProperties>
</InteractiveObject>
