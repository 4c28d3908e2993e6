<?xml version="1.0" encoding="UTF-8"?>
<InteractiveObject>
  <Shapes>
    <Shape>
      <Point pos="-6 -0.8"/>
      <Point pos="6 -0.8"/>
      <Point pos="6 0.8"/>
      <Point pos="-6 0.8"/>
    </Shape>
  </Shapes>
  <Sprites>
    <Sprite filename="/Sprites/spinner_bar.sprite" pos="0 0" angle="0" gridSize="12 1.6"/>
    <Sprite filename="/Sprites/spinner_gear.sprite" pos="0 0" angle="0" gridSize="3 3"/>
  </Sprites>
  <DefaultProperties>
    <Property name="FluidsCollide" value="1"/>
    <Property name="MotorOn" value="1"/>
    <Property name="DegreesPerSecond" value="60"/>
    <Property name="GearIndex" value="1"/>
  </DefaultProperties>
</InteractiveObject>
