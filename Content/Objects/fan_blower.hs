<?xml version="1.0" encoding="UTF-8"?>
<InteractiveObject>
  <Shapes>
    <Shape>
      <Point pos="-1.5 -1.5"/>
      <Point pos="1.5 -1.5"/>
      <Point pos="1.5 1.5"/>
      <Point pos="-1.5 1.5"/>
    </Shape>
  </Shapes>
  <Sprites>
    <Sprite filename="/Sprites/fan_blower_blade.sprite" pos="0 0" angle="0" gridSize="3 3" sizeRefAnim="On" isBackground="true"/>
    <Sprite filename="/Sprites/fan_blower.sprite" pos="0 -1.5" angle="0" gridSize="3 1"/>
    <Sprite filename="/Sprites/fan_blower_gear.sprite" pos="0 0" angle="0" gridSize="2 2"/>
  </Sprites>
  <DefaultProperties>
    <Property name="Type" value="fan"/>
    <Property name="FluidsCollide" value="1"/>
    <Property name="FanType" value="blower"/>
    <Property name="Fans" value="0"/>
    <Property name="Gears" value="1"/>
    <Property name="VacuumForce" value="30"/>
    <Property name="VacuumBlows" value="1"/>
    <Property name="VacuumMaxD" value="10"/>
    <Property name="VacuumBaseAngle" value="90"/>
    <Property name="VacuumOn" value="0"/>
  </DefaultProperties>
</InteractiveObject>
