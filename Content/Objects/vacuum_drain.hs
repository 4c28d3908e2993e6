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
    <Sprite filename="/Sprites/vacuum_drain.sprite" pos="0 0" angle="0" gridSize="3 3"/>
  </Sprites>
  <DefaultProperties>
    <Property name="Type" value="spout"/>
    <Property name="FluidsCollide" value="1"/>
    <Property name="SpoutType" value="drain"/>
    <Property name="VacuumOn" value="1"/>
    <Property name="VacuumMaxD" value="10"/>
    <Property name="VacuumForce" value="40"/>
    <Property name="VacuumBaseAngle" value="-90"/>
  </DefaultProperties>
</InteractiveObject>
