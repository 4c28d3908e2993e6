<?xml version="1.0" encoding="UTF-8"?>
<InteractiveObject>
  <Shapes>
    <Shape>
      <Point pos="-0.75 -2"/>
      <Point pos="0.75 -2"/>
      <Point pos="0.75 2"/>
      <Point pos="-0.75 2"/>
    </Shape>
  </Shapes>
  <Sprites>
    <Sprite filename="/Sprites/fan_vacuum_tube.sprite" pos="0 0" angle="0" gridSize="1.5 4"/>
  </Sprites>
  <DefaultProperties>
    <Property name="FluidsCollide" value="1"/>
    <Property name="PumpRootPosition" value="0 -2"/>
  </DefaultProperties>
</InteractiveObject>
